/*
 * Draws the interface through Dear ImGui's OpenGL 3 back end. In each frame Ready makes the
 * context if needed, a changed font atlas is uploaded again, UiSystem builds the lists,
 * SwapInTextures replaces sprite addresses with GL names, the back end draws, and SweepTextures
 * frees names whose sprites are gone. The caller's ImGui context is then put back. One
 * process-wide overlay holds the context and the texture map, and Install and Uninstall hand that
 * same object to the renderer.
 */
#include "platform/ui/gl/UiOverlay.h"

#include <epoxy/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/UiSystem.h"

namespace dt {

namespace {

class Overlay final : public OverlayDrawer {
public:
    void DrawOverlay(int width, int height) override {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        if (!Ready()) return;
        ImGui::SetCurrentContext(context_);
        // Glyph positions in a rebuilt atlas no longer match the old GL texture, so it is replaced
        // before anything is drawn with it.
        if (fontGeneration_ != UiFont::generation()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            fontGeneration_ = UiFont::generation();
        }
        ImGui_ImplOpenGL3_NewFrame();

        UiSystem& ui = UiSystem::Instance();
        ui.SetScreenSize(Vec2(static_cast<float>(width), static_cast<float>(height)));
        const UiDrawLists& out = ui.BuildDrawLists();
        SwapInTextures(out);

        // Filled by hand, since the lists come from UiSystem. Width and height are already in
        // pixels, so the framebuffer scale stays 1.
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = const_cast<ImDrawList**>(out.lists.data());
        data.CmdListsCount = static_cast<int>(out.lists.size());
        for (const ImDrawList* list : out.lists) {
            data.TotalVtxCount += list->VtxBuffer.Size;
            data.TotalIdxCount += list->IdxBuffer.Size;
        }
        data.DisplayPos = ImVec2(0.0f, 0.0f);
        data.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        data.FramebufferScale = ImVec2(1.0f, 1.0f);
        if (data.CmdListsCount > 0) ImGui_ImplOpenGL3_RenderDrawData(&data);
        // Comes after drawing, since this frame's commands may still use a name whose sprite has
        // gone.
        SweepTextures();
        ImGui::SetCurrentContext(previous);
    }

    void ReleaseGraphics() override {
        if (!context_) return;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context_);
        for (auto& [texture, entry] : textures_) glDeleteTextures(1, &entry.name);
        textures_.clear();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext(context_);
        // context_ no longer exists here, so it must not become current again.
        ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
        context_ = nullptr;
        fontGeneration_ = 0;
    }

private:
    // Does not delete its GL name when destroyed, so glDeleteTextures has to come before the entry
    // is erased.
    struct Uploaded {
        std::weak_ptr<const UiTexture> texture;
        GLuint name = 0;
    };

    // The context and the back end, made on the first frame.
    bool Ready() {
        if (context_) return true;
        if (failed_) return false;
        ImFontAtlas& atlas = UiFont::Atlas();
        ImGuiContext* previous = ImGui::GetCurrentContext();
        // A context given an atlas does not own it, so DestroyContext leaves the shared fonts
        // alone.
        context_ = ImGui::CreateContext(&atlas);
        ImGui::SetCurrentContext(context_);
        const Window* window = Window::Current();
        const char* glsl = window ? window->glslVersion() : "#version 330 core";
        if (!ImGui_ImplOpenGL3_Init(glsl)) {
            Log::Error("The interface cannot draw: the OpenGL back end did not start");
            ImGui::DestroyContext(context_);
            context_ = nullptr;
            // Stays set, so later frames return at once instead of trying and logging again.
            failed_ = true;
            ImGui::SetCurrentContext(previous);
            return false;
        }
        // The back end uploads the fonts itself in its first NewFrame; recording the generation
        // here spares DrawOverlay a second upload.
        fontGeneration_ = UiFont::generation();
        ImGui::SetCurrentContext(previous);
        return true;
    }

    GLuint Upload(const UiTexture& texture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter needs mipmaps, and only level 0 is uploaded.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // RGBA rows are whole multiples of four bytes (3 pixels take 12), so they need no padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture.rgba.data());
        return name;
    }

    // The lists name sprite textures by address; the GL back end wants GL names.
    void SwapInTextures(const UiDrawLists& out) {
        // Textures must be owned by a shared_ptr: otherwise weak_from_this gives an expired
        // reference, and the texture is swept and uploaded again every frame.
        for (const UiTexture* texture : out.textures) {
            auto it = textures_.find(texture);
            // An expired entry at the same address is an older texture that was freed.
            if (it != textures_.end() && it->second.texture.expired()) {
                glDeleteTextures(1, &it->second.name);
                textures_.erase(it);
                it = textures_.end();
            }
            if (it == textures_.end())
                it = textures_.emplace(texture, Uploaded{texture->weak_from_this(), Upload(*texture)}).first;
        }
        // Rewrites the commands in place. The font's id is skipped because the back end makes that
        // texture; an address without an entry stays unchanged.
        for (ImDrawList* list : out.lists)
            for (ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.TextureId == out.fontTexture) continue;
                const auto it = textures_.find(static_cast<const UiTexture*>(cmd.TextureId));
                if (it != textures_.end())
                    cmd.TextureId =
                        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second.name));
            }
    }

    void SweepTextures() {
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.texture.expired()) {
                glDeleteTextures(1, &it->second.name);
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ImGuiContext* context_ = nullptr;
    bool failed_ = false;
    std::uint32_t fontGeneration_ = 0;
    std::map<const UiTexture*, Uploaded> textures_;
};

Overlay& Instance() {
    static Overlay overlay;
    return overlay;
}

}  // namespace

void UiOverlay::Install() {
    Renderer::AddOverlay(&Instance());
}

void UiOverlay::Uninstall() {
    Renderer::RemoveOverlay(&Instance());
}

OverlayDrawer& UiOverlay::Drawer() {
    return Instance();
}

}  // namespace dt
