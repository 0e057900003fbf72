// Drawing through the offscreen GL context, checked by image statistics.
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/engine/Application.h"

#include "platform/engine/LogCapture.h"
#include "platform/render/Screen.h"
#include "platform/render/SurfaceMaterials.h"
#include "tests/platform/render/GlFixture.h"

namespace dt::test {
namespace {

std::shared_ptr<Material> Colored(const Vec4& color, const std::string& name = "Paint") {
    auto m = std::make_shared<Material>("Standard", name);
    m->SetColor(color);
    // Without gloss there is no highlight to shift the mean colours that the tests compare.
    m->SetFloat("_Glossiness", 0.0f);
    return m;
}

TEST_F(GlTest, LitRedCubeFillsTheCentreAndTheBackgroundStaysElsewhere) {
    AddCamera(Vec3(0, 0, -4));
    AddSun();
    RenderSettings::Current().ambientColor = Vec4(0.2f, 0.2f, 0.2f, 1.0f);
    AddBox(Vec3(0.0f), Colored(Vec4(1, 0, 0, 1)), Vec3(1.5f));

    const Picture picture = NextFrame();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    // A patch of 20 by 20 pixels around the centre of the 320 by 240 picture, well inside the
    // cube's front face.
    const Vec3 centre = MeanColor(picture, 150, 110, 170, 130);
    EXPECT_GT(centre.r, 200.0f);
    EXPECT_LT(centre.g, 30.0f);
    EXPECT_LT(centre.b, 30.0f);
    // The corners show the blue that AddCamera clears to by default.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{310, 5}, std::pair{5, 230}, std::pair{310, 230}}) {
        const Vec3 corner = MeanColor(picture, x, y, x + 5, y + 5);
        EXPECT_LT(corner.r, 5.0f);
        EXPECT_GT(corner.b, 250.0f);
    }
    // The cube once for the picture and once into the sun's shadow map.
    EXPECT_EQ(renderer->stats().drawCalls, 2);
    EXPECT_EQ(renderer->stats().shadowDraws, 1);
    // A box has 12 triangles and is drawn twice, so shadow draws count towards this total as well.
    EXPECT_EQ(renderer->stats().triangles, 24);
}

TEST_F(GlTest, TheCubeIsDarkWithoutLightAndEmissionMakesItGlow) {
    AddCamera(Vec3(0, 0, -4));
    // With no light added and the ambient light off, emission is the one thing that can brighten
    // the cube.
    RenderSettings::Current().ambientIntensity = 0.0f;
    auto paint = Colored(Vec4(1, 0, 0, 1));
    AddBox(Vec3(0.0f), paint, Vec3(1.5f));
    EXPECT_LT(MeanColor(NextFrame(), 150, 110, 170, 130).r, 10.0f);

    // The box shares this material, so the change shows in the next frame without setting it
    // again.
    paint->SetColor("_EmissionColor", Vec4(0, 1, 0, 1));
    const Vec3 glow = MeanColor(NextFrame(), 150, 110, 170, 130);
    EXPECT_GT(glow.g, 240.0f);
    EXPECT_LT(glow.r, 10.0f);
}

TEST_F(GlTest, APointLightLightsOnlyWhatItReaches) {
    AddCamera(Vec3(0, 0, -6));
    RenderSettings::Current().ambientIntensity = 0.0f;
    AddBox(Vec3(-1.5f, 0, 0), Colored(Vec4(1)), Vec3(1.0f));
    AddBox(Vec3(1.5f, 0, 0), Colored(Vec4(1)), Vec3(1.0f));
    GameObject* lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition(Vec3(-1.5f, 0, -1.5f));
    auto* light = lamp->AddComponent<Light>();
    // The lamp is 1 unit from the left box's front face. The nearest point of the right box is 2.5
    // across and 1 deep, about 2.69 away, just out of range.
    light->range = 2.5f;
    light->intensity = 2.0f;

    const Picture picture = NextFrame();
    // The front faces are 5.5 from the camera, where 1.5 units are about 57 pixels. The patches
    // around x 100 and x 220 therefore lie on the left and the right box.
    const Vec3 lit = MeanColor(picture, 95, 115, 105, 125);
    const Vec3 dark = MeanColor(picture, 215, 115, 225, 125);
    EXPECT_GT(lit.r, 60.0f);
    EXPECT_LT(dark.r, 5.0f);
}

TEST_F(GlTest, FogTurnsFarObjectsTowardsTheFogColour) {
    AddCamera(Vec3(0, 0, -4));
    AddSun();
    // The near face is at z 45, so the fog acts over 49 units, and the box is still large enough
    // to fill the centre patch.
    AddBox(Vec3(0, 0, 60), Colored(Vec4(1, 0, 0, 1)), Vec3(30.0f));
    const Vec3 clear = MeanColor(NextFrame(), 150, 110, 170, 130);
    EXPECT_GT(clear.r, 150.0f);

    RenderSettings::Current().fogColor = Vec4(0, 1, 0, 1);
    RenderSettings::Current().fogDensity = 0.05f;
    const Vec3 foggy = MeanColor(NextFrame(), 150, 110, 170, 130);
    EXPECT_LT(foggy.r, 20.0f);
    EXPECT_GT(foggy.g, 230.0f);
}

TEST_F(GlTest, TheSkyIsDrawnWhenTheCameraClearsToIt) {
    Camera* camera = AddCamera(Vec3(0.0f));
    camera->clearMode = CameraClear::Sky;
    RenderSettings::Current().skyTopColor = Vec4(0, 0, 1, 1);
    RenderSettings::Current().skyHorizonColor = Vec4(1, 1, 1, 1);
    RenderSettings::Current().skyGroundColor = Vec4(0, 1, 0, 1);
    // A negative pitch turns the camera up.
    camera->transform()->SetEulerAngles(Vec3(-80, 0, 0));  // looking up
    const Vec3 up = MeanColor(NextFrame(), 150, 110, 170, 130);
    // The white horizon has as much red as blue, so a clear surplus of blue means that the top
    // colour prevails.
    EXPECT_GT(up.b, up.r + 60.0f);
    camera->transform()->SetEulerAngles(Vec3(80, 0, 0));  // looking down
    const Vec3 down = MeanColor(NextFrame(), 150, 110, 170, 130);
    EXPECT_GT(down.g, down.r + 60.0f);
    // The scene holds no objects, so the single call is the sky itself.
    EXPECT_EQ(renderer->stats().drawCalls, 1);
}

TEST_F(GlTest, AStaticStreetOfAThousandBoxesDrawsInFewerThan300Calls) {
    Camera* camera = AddCamera(Vec3(0, 4, -10));
    camera->transform()->SetEulerAngles(Vec3(5, 0, 0));
    AddSun();
    // All thousand boxes share these three materials, which lets boxes of the same paint be drawn
    // together.
    const std::shared_ptr<Material> paints[] = {Colored(Vec4(1, 0, 0, 1), "Red"),
                                                Colored(Vec4(0, 1, 0, 1), "Green"),
                                                Colored(Vec4(1, 1, 1, 1), "White")};
    for (int i = 0; i < 1000; ++i) {
        // Even numbers stand on the left and odd ones on the right, one unit further along each
        // time, which makes two rows of fronts.
        MeshRenderer* box =
            AddBox(Vec3(static_cast<float>(i % 2 == 0 ? -12 : 12), 2.0f, static_cast<float>(i)),
                   paints[i % 3], Vec3(6.0f, 4.0f, 0.8f));
        // Marks the box as one that does not move, which is what allows merging. Without merging,
        // the more than 500 visible boxes would need more calls than the test permits.
        box->SetStatic(true);
    }
    const Picture picture = NextFrame();
    EXPECT_LT(renderer->stats().drawCalls, 300);
    EXPECT_GT(renderer->stats().mergedDraws, 0);
    // Shows that the low number of calls comes from merging and not from most of the street being
    // culled.
    EXPECT_GT(renderer->stats().visibleRenderers, 500);
    // The street shows: a good part of the picture is not the background.
    int street = 0;
    // The background is full blue, so a pixel with less than 200 in that channel belongs to a box
    // or its shading.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) street += picture.Pixel(x, y)[2] < 200 ? 1 : 0;
    EXPECT_GT(street, picture.width * picture.height / 10);
}

TEST_F(GlTest, CaptureWritesAPngThatReadsBackWithTheWindowSize) {
    AddCamera(Vec3(0, 0, -4));
    AddSun();
    AddBox(Vec3(0.0f), Colored(Vec4(1, 0, 0, 1)), Vec3(1.5f));
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("dt_capture_" + std::to_string(::getpid()));
    // Neither folder exists yet, so the capture has to make both.
    const std::string path = (folder / "shots" / "frame.png").string();
    ScreenCapture::CaptureToFile(path);
    // The call above just files a request, and the picture is taken while a frame is drawn.
    Frames(1);
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels fixes the step at 4 bytes a pixel, whatever the file holds, and the
    // index into `pixels` depends on that.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << path;
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Rows run from the top: the red cube is in the middle, the blue background at the top.
    const stbi_uc* middle = pixels + (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    EXPECT_GT(middle[0], 200);
    // Byte 2 of the first pixel is the blue of the top left corner.
    EXPECT_GT(pixels[2], 250);
    stbi_image_free(pixels);
    std::filesystem::remove_all(folder);
}

TEST_F(GlTest, ACaptureThatCannotBeWrittenIsLoggedAndTheFrameGoesOn) {
    AddCamera(Vec3(0.0f));
    LogCapture log;
    // Folders cannot be made under /proc even by root, so the write fails for every user.
    ScreenCapture::CaptureToFile("/proc/no-such-place/frame.png");
    // The second frame shows that drawing goes on after the failed write.
    Frames(2);
    bool logged = false;
    // Searches all lines, since others may have been logged in the same frames.
    for (const auto& line : log.Lines())
        logged |= line.level == LogLevel::Error &&
                  line.text.find("/proc/no-such-place/frame.png") != std::string::npos;
    EXPECT_TRUE(logged);
    // The failed request is dropped rather than tried again in each later frame.
    EXPECT_EQ(ScreenCapture::pendingCount(), 0);
}

TEST_F(GlTest, AResizedWindowDrawsAndCapturesAtItsNewSize) {
    AddCamera(Vec3(0.0f));
    window->SetSize(200, 100);
    EXPECT_EQ(window->width(), 200);
    // Screen follows the window as soon as the size is set, before a frame is drawn.
    EXPECT_EQ(Screen::width(), 200);
    EXPECT_EQ(Screen::height(), 100);
    const Picture picture = NextFrame();
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 100);
}

// Records what the renderer hands an overlay.
struct RecordingOverlay : OverlayDrawer {
    int calls = 0;
    int width = 0, height = 0;
    // Starts as true so that a false afterwards must come from the state found in DrawOverlay.
    bool depthTest = true;
    bool released = false;
    void DrawOverlay(int w, int h) override {
        ++calls;
        width = w;
        height = h;
        // Read before anything is changed here, so it is the state the renderer hands over.
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        // Paint the top-left quarter so the test can see the overlay lands over the 3D pass.
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom, so starting at h / 2 selects the upper half. For 320 by
        // 240 the box is 160 by 120 at (0, 120).
        glScissor(0, h / 2, w / 2, h / 2);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // A scissor test left on would also clip later clears, including those of the next frame.
        glDisable(GL_SCISSOR_TEST);
    }
    void ReleaseGraphics() override { released = true; }
};

TEST_F(GlTest, OverlaysDrawOverTheScenePerFrameUntilRemoved) {
    AddCamera(Vec3(0.0f));
    RecordingOverlay overlay;
    Renderer::AddOverlay(&overlay);
    // Added twice on purpose: the single call counted below shows that a second entry for the same
    // overlay is not kept.
    Renderer::AddOverlay(&overlay);
    const Picture picture = NextFrame();
    EXPECT_EQ(overlay.calls, 1);
    EXPECT_EQ(overlay.width, kWidth);
    EXPECT_EQ(overlay.height, kHeight);
    EXPECT_FALSE(overlay.depthTest);
    const Vec3 topLeft = MeanColor(picture, 10, 10, 20, 20);
    const Vec3 bottomRight = MeanColor(picture, 300, 220, 310, 230);
    EXPECT_GT(topLeft.r, 250.0f);
    // The background is pure blue, so any red here would mean that the overlay's yellow had spread
    // beyond its quarter.
    EXPECT_LT(bottomRight.r, 5.0f);

    Renderer::RemoveOverlay(&overlay);
    Frames(1);
    EXPECT_EQ(overlay.calls, 1);

    Renderer::AddOverlay(&overlay);
    // The renderer goes first, as in TearDown, because its GL objects belong to the window's
    // context.
    renderer.reset();
    window.reset();
    EXPECT_TRUE(overlay.released);
    // The list of overlays is static and `overlay` is a local, so its pointer must be taken out
    // before the test returns.
    Renderer::RemoveOverlay(&overlay);
}

// Counts the visibility calls its object gets.
struct VisibilityProbe : Component {
    int shown = 0, hidden = 0;
    void OnBecameVisible() override { ++shown; }
    void OnBecameInvisible() override { ++hidden; }
};

TEST_F(GlTest, WindowEventsReachTheGame) {
    GameObject::Create("Listener")->AddComponent<Probe>("listener");
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // The event has to carry this window's id to count as its own.
    event.window.windowID = SDL_GetWindowID(window->sdlWindow());
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    // Events wait in SDL's queue until a frame runs.
    Frames(1);
    Strings calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "listener.blur"), calls.end());

    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    Frames(1);
    EXPECT_TRUE(Application::quitRequested());
    // The quit request is static and would otherwise still be set in later tests.
    Application::ResetForTests();
}

TEST_F(GlTest, RenderersReportWhenTheyComeIntoAndOutOfView) {
    Camera* camera = AddCamera(Vec3(0, 0, -5));
    MeshRenderer* box = AddBox(Vec3(0.0f), Colored(Vec4(1)));
    auto* probe = box->gameObject()->AddComponent<VisibilityProbe>();
    Frames(1);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(probe->shown, 1);
    // Half a turn puts the box behind the camera.
    camera->transform()->SetEulerAngles(Vec3(0, 180, 0));
    Frames(2);
    EXPECT_FALSE(box->isVisible());
    // Two frames pass with the box out of view but it is told once, so the call marks a change and
    // is not repeated per frame.
    EXPECT_EQ(probe->hidden, 1);
    EXPECT_EQ(probe->shown, 1);
}

// A camera high above a grey floor looks straight down on a post standing on
// it; the sun comes in low enough that the post's shadow reaches well past it.
class ShadowTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Camera* camera = AddCamera(Vec3(0, 20, 0));
        camera->transform()->SetEulerAngles(Vec3(90, 0, 0));  // looking down, +Z up the picture
        RenderSettings::Current().ambientColor = Vec4(0.3f, 0.3f, 0.3f, 1.0f);
        // The floor is 1 thick and centred at -0.5, so its top is at y 0. The post below is 8 high
        // and centred at 4, so it stands exactly on it.
        AddBox(Vec3(0, -0.5f, 0), Colored(Vec4(0.8f, 0.8f, 0.8f, 1)), Vec3(40, 1, 40));
        AddBox(Vec3(0, 4, 0), Colored(Vec4(0.8f, 0.8f, 0.8f, 1)), Vec3(1, 8, 1));
        sun = AddSun();
    }
    // The floor's brightness a few metres up and down the picture from the post.
    std::pair<float, float> UpAndDown() {
        const Picture picture = NextFrame();
        // The patches lie 40 pixels above and below the centre. At 20 m a metre of floor is about
        // 10 pixels, so they are nearly 4 m from the post: clear of the post itself, yet inside a
        // shadow that falls their way.
        return {MeanColor(picture, 157, 75, 163, 85).r, MeanColor(picture, 157, 155, 163, 165).r};
    }
    Light* sun = nullptr;
};

TEST_F(ShadowTest, TheSunsShadowFallsAwayFromItAndMovesWithIt) {
    // At 45 degrees the 8 m post throws a shadow 8 m long, which covers the patch on its side.
    sun->transform()->SetEulerAngles(Vec3(45, 0, 0));  // shining down and along +Z
    // `behind` is the upper patch, on the side away from the sun, and `before` the lower one.
    const auto [behind, before] = UpAndDown();
    EXPECT_LT(behind, before - 40.0f);
    EXPECT_GT(renderer->stats().shadowDraws, 0);

    sun->transform()->SetEulerAngles(Vec3(45, 180, 0));  // the other way
    const auto [nowUp, nowDown] = UpAndDown();
    EXPECT_LT(nowDown, nowUp - 40.0f);

    // Without shadows both patches see the same light, so the differences above come from the
    // shadow and not from uneven shading.
    RenderSettings::Current().shadows = false;
    const auto [up, down] = UpAndDown();
    EXPECT_NEAR(up, down, 3.0f);
    EXPECT_EQ(renderer->stats().shadowDraws, 0);
}

TEST_F(ShadowTest, ACasterTooSmallToSeeFromTheCameraDrawsNoShadow) {
    sun->transform()->SetEulerAngles(Vec3(45, 0, 0));
    NextFrame();
    // The count with the floor and the post alone. The checks below compare with it, so they
    // measure what the small box adds.
    const int floorAndPost = renderer->stats().shadowDraws;
    // 20 m below the camera: a 0.2 m box is under a degree across, a 1 m box is not.
    MeshRenderer* pebble = AddBox(Vec3(3, 0.5f, 3), Colored(Vec4(0.8f, 0.8f, 0.8f, 1)));
    // The same box is scaled down and later back up, so its size is all that changes between the
    // two counts.
    pebble->transform()->SetLocalScale(Vec3(0.2f));
    NextFrame();
    EXPECT_EQ(renderer->stats().shadowDraws, floorAndPost);
    pebble->transform()->SetLocalScale(Vec3(1.0f));
    NextFrame();
    EXPECT_EQ(renderer->stats().shadowDraws, floorAndPost + 1);
}

TEST_F(ShadowTest, TheShadowsEdgeIsSoftAndFarShadowsFadeOut) {
    sun->transform()->SetEulerAngles(Vec3(45, 0, 0));
    // Across the shadow's width (x), some pixels lie between shadow and floor.
    const Picture picture = NextFrame();
    // Column 160 is in the middle of the post's shadow. Columns 100 to 103 lie almost 6 m to its
    // side on lit floor in the same rows, which gives the two levels to compare with.
    const float shadow = MeanColor(picture, 158, 78, 162, 82).r,
                floor = MeanColor(picture, 100, 78, 104, 82).r;
    int between = 0;
    for (int x = 140; x < 180; ++x) {
        const float v = picture.Pixel(x, 80)[0];
        // The margin of 8 on both sides keeps small variations within shadow or floor from
        // counting as a soft edge. A hard edge would give no pixels in between.
        between += v > shadow + 8.0f && v < floor - 8.0f ? 1 : 0;
    }
    EXPECT_GT(between, 0);

    RenderSettings::Current().shadowDistance = 5.0f;  // the floor is 20 m away
    const auto [up, down] = UpAndDown();
    EXPECT_NEAR(up, down, 3.0f);
}

TEST_F(GlTest, EdgesAreSmoothedEitherWayAndOnlyWhenAsked) {
    AddCamera(Vec3(0, 0, -4), Vec4(0, 0, 0, 1));
    MeshRenderer* box = AddBox(Vec3(0.0f), std::make_shared<Material>("Unlit"), Vec3(1.5f));
    // Slanted edges cross pixels partway. The edges of an upright box could fall on pixel borders
    // and leave nothing to smooth.
    box->transform()->SetEulerAngles(Vec3(0, 0, 20));
    // Counts the greys from 21 to 234. The box is light and the background black, so such values
    // arise where an edge has been blended.
    const auto partial = [this] {
        const Picture picture = NextFrame();
        int count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const int v = picture.Pixel(x, y)[0];
                count += v > 20 && v < 235 ? 1 : 0;
            }
        return count;
    };
    for (const auto smoothing : {RenderSettings::Smoothing::Auto, RenderSettings::Smoothing::Multisample,
                                 RenderSettings::Smoothing::EdgePass}) {
        SCOPED_TRACE(static_cast<int>(smoothing));
        RenderSettings::Current().smoothing = smoothing;
        // This switch turns smoothing on and off in each of the three modes, the edge pass
        // included, although its name speaks of multisampling.
        RenderSettings::Current().multisampling = true;
        EXPECT_GT(partial(), 50);
        RenderSettings::Current().multisampling = false;
        // Exactly 0 holds because an unlit box has no shading that could produce greys of its own.
        EXPECT_EQ(partial(), 0);
    }
}

TEST_F(GlTest, TheEdgePassLeavesFlatColourAsItIs) {
    AddCamera(Vec3(0, 0, -4), Vec4(0.2f, 0.4f, 0.6f, 1));
    RenderSettings::Current().smoothing = RenderSettings::Smoothing::EdgePass;
    // Nothing but the background is drawn, so the expected means are 51, 102 and 153, and the edge
    // pass must not move them by more than 2.
    const Picture picture = NextFrame();
    const Vec3 middle = MeanColor(picture, 100, 80, 220, 160);
    EXPECT_NEAR(middle.r, 0.2f * 255.0f, 2.0f);
    EXPECT_NEAR(middle.g, 0.4f * 255.0f, 2.0f);
    EXPECT_NEAR(middle.b, 0.6f * 255.0f, 2.0f);
}

TEST_F(GlTest, TheSunsDiskShinesWhereTheSunIs) {
    Camera* camera = AddCamera(Vec3(0.0f));
    camera->clearMode = CameraClear::Sky;
    // Clouds could cover the disk or brighten the sky around it.
    RenderSettings::Current().cloudCover = 0.0f;
    // One dark colour for top and horizon leaves the sun as the source of any bright patch.
    RenderSettings::Current().skyTopColor = RenderSettings::Current().skyHorizonColor =
        Vec4(0.1f, 0.1f, 0.3f, 1);
    Light* sun = AddSun(0.8f);
    sun->transform()->SetEulerAngles(Vec3(20, 180, 0));    // from above the horizon ahead, towards the camera
    camera->transform()->SetEulerAngles(Vec3(-20, 0, 0));  // looking into it
    const Vec3 atSun = MeanColor(NextFrame(), 158, 118, 162, 122);
    EXPECT_GT(atSun.r, 220.0f);
    // A size of 0 removes the disk while the sun itself stays on, so the drop in brightness
    // belongs to the disk.
    RenderSettings::Current().sunDiskSize = 0.0f;
    EXPECT_LT(MeanColor(NextFrame(), 158, 118, 162, 122).r, 200.0f);
}

TEST_F(GlTest, ANightFacadeLightsItsWindowsAndNotItsWalls) {
    AddCamera(Vec3(0, 0, -4));
    RenderSettings::Current().ambientIntensity = 0.0f;
    auto facade = MakeSurface("Facade");
    // Gloss and reflection are switched off so that nothing but emission can light the facade.
    facade->SetFloat("_Glossiness", 0.0f);
    facade->SetFloat("_Reflectivity", 0.0f);
    AddBox(Vec3(0.0f), facade, Vec3(3.0f));
    EXPECT_LT(MeanColor(NextFrame(), 100, 60, 220, 180).r, 5.0f);  // by day its windows are dark

    // The colour goes to the whole material, yet the counts below demand that a good part of the
    // facade stays dark.
    facade->SetColor("_EmissionColor", Vec4(1.0f, 0.9f, 0.6f, 1.0f));
    const Picture night = NextFrame();
    int lit = 0, dark = 0;
    // The front face is 2.5 from the camera and 3 wide, which covers this whole square. That
    // matters because the blue background has no red and would otherwise be counted as dark wall.
    for (int y = 60; y < 180; ++y)
        for (int x = 100; x < 220; ++x) {
            const int v = night.Pixel(x, y)[0];
            lit += v > 120 ? 1 : 0;
            dark += v < 10 ? 1 : 0;
        }
    EXPECT_GT(lit, 500);
    EXPECT_GT(dark, 500);
}

}  // namespace
}  // namespace dt::test
