// Component lookups, templates, persistence and weak references.
#include "platform/engine/LogCapture.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

struct Part : Component {
    explicit Part(std::string id = "") : id(std::move(id)) {}
    std::string id;
};
struct SpecialPart : Part {
    using Part::Part;
};

// Turns found components into their names, keeping the order, so a lookup's result and its order
// are checked in one comparison.
std::vector<std::string> Ids(const std::vector<Part*>& parts) {
    std::vector<std::string> ids;
    for (const Part* p : parts) ids.push_back(p->id);
    return ids;
}

// root(Part r) -> a (inactive, Part a) -> a1 (Part a1)
//             -> b (SpecialPart b, disabled) -> b1 (Part b1)
class LookupTest : public EngineTest {
protected:
    void SetUp() override {
        // Must come first: it resets the engine, which would otherwise take the tree built below
        // with it.
        EngineTest::SetUp();
        root = GameObject::Create("root");
        root->AddComponent<Part>("r");
        a = GameObject::Create("a", root->transform());
        a->AddComponent<Part>("a");
        a1 = GameObject::Create("a1", a->transform());
        a1->AddComponent<Part>("a1");
        // Switched off only after a1 exists. a1 keeps its own active flag and is inactive solely
        // through a, which is the case the lookups have to notice.
        a->SetActive(false);
        b = GameObject::Create("b", root->transform());
        b->AddComponent<SpecialPart>("b")->SetEnabled(false);
        b1 = GameObject::Create("b1", b->transform());
        b1->AddComponent<Part>("b1");
    }
    GameObject *root, *a, *a1, *b, *b1;
};

TEST_F(LookupTest, ChildrenInChildOrderActiveOnlyOrAll) {
    // The object itself comes first, then each child with its subtree. Inactive a hides a1 as
    // well, while b is merely disabled and still counts.
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Part>()), (Strings{"r", "b", "b1"}));
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Part>(true)), (Strings{"r", "a", "a1", "b", "b1"}));
    EXPECT_EQ(root->GetComponentInChildren<SpecialPart>()->id, "b");  // disabled components count
    // The object searched from gets no exception: a is inactive, so its own Part is passed over
    // unless inactive ones are asked for.
    EXPECT_EQ(a->GetComponentInChildren<Part>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Part>(true)->id, "a");
}

TEST_F(LookupTest, ParentsFromTheObjectUp) {
    EXPECT_EQ(b1->GetComponentInParent<Part>()->id, "b1");
    EXPECT_EQ(b1->GetComponentInParent<SpecialPart>()->id, "b");
    // Inactive objects on the way up are skipped, not a wall.
    EXPECT_EQ(a1->GetComponentInParent<Part>()->id, "r");
    EXPECT_EQ(a1->GetComponentInParent<Part>(true)->id, "a1");
}

TEST_F(LookupTest, SceneWideAcrossScenesAndPersistentObjects) {
    GameObject* kept = GameObject::Create("kept");
    kept->AddComponent<Part>("kept");
    GameObject::MakePersistent(kept);
    // The persistent object is found together with those that stayed in the scene.
    EXPECT_EQ(Ids(GameObject::FindAll<Part>()), (Strings{"r", "b", "b1", "kept"}));
    EXPECT_EQ(Ids(GameObject::FindAll<Part>(true)), (Strings{"r", "a", "a1", "b", "b1", "kept"}));
    EXPECT_EQ(GameObject::FindFirst<SpecialPart>()->id, "b");
    a->SetActive(true);
    EXPECT_EQ(GameObject::FindFirst<Part>()->id, "r");
}

TEST_F(LookupTest, ExactClassChecks) {
    // Asking for the base class finds the derived component; IsExactly is the check that tells the
    // two apart.
    Component* special = b->GetComponent<Part>();
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(IsExactly<Part>(special));
    EXPECT_TRUE(IsExactly<SpecialPart>(special));
    EXPECT_EQ(b->GetComponents<Part>().size(), 1u);
}

// A second base that is no component, placed after the component part and
// before it, so that the lookups must move the pointer either way.
struct Tagged {
    virtual ~Tagged() = default;
    // The two classes below end up with different tags, 7 and 9, so a wrongly adjusted pointer or
    // the wrong component would show in the value read.
    int tag = 7;
};
struct TaggedAfter : Part, Tagged {
    TaggedAfter() : Part("after") {}
};
struct TaggedBefore : Tagged, SpecialPart {
    TaggedBefore() : SpecialPart("before") { tag = 9; }
};

// The answers kept per pair of classes stay those of dynamic_cast, pointer
// adjustments included, on the first lookup and the ones after it.
TEST_F(LookupTest, EveryBaseFindsTheSameObjectAsADynamicCastEachTime) {
    GameObject* o = GameObject::Create("o");
    auto* after = o->AddComponent<TaggedAfter>();
    auto* before = o->AddComponent<TaggedBefore>();
    // The first round works the answers out and the second reads the kept ones.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (Component* c : {static_cast<Component*>(after), static_cast<Component*>(before)}) {
            EXPECT_EQ(ComponentCast<Tagged>(c), dynamic_cast<Tagged*>(c));
            EXPECT_EQ(ComponentCast<Part>(c), dynamic_cast<Part*>(c));
            // For the first component this is null on both sides, so a kept "not of that class" is
            // tested as well as a kept match.
            EXPECT_EQ(ComponentCast<SpecialPart>(c), dynamic_cast<SpecialPart*>(c));
        }
        // Both components have a Tagged base; 7 shows that the one added first is returned.
        EXPECT_EQ(o->GetComponent<Tagged>()->tag, 7);
        EXPECT_EQ(Ids(o->GetComponents<Part>()), (Strings{"after", "before"}));
        EXPECT_EQ(o->GetComponent<SpecialPart>(), before);
        EXPECT_EQ(o->GetComponentInChildren<TaggedBefore>(), before);
        EXPECT_EQ(root->GetComponent<Tagged>(), nullptr);
        EXPECT_TRUE(IsExactly<TaggedBefore>(before));
        EXPECT_FALSE(IsExactly<SpecialPart>(before));
    }
    // The second base of the other class is found at its own place.
    std::vector<int> tags;
    // The cast result is used without a null check, which holds because the two components added
    // above are all that this count covers; the transform is not among them.
    for (int i = 0; i < o->componentCount(); ++i)
        tags.push_back(ComponentCast<Tagged>(o->GetComponentAt(i))->tag);
    EXPECT_EQ(tags, (std::vector<int>{7, 9}));
}

// A template whose builder wires a field and records where the copy stood when created.
struct Marker : Component {
    int value = 0;
    // This and the position below start at values the test never expects, so a creation that did
    // not run cannot pass for a correct one.
    int valueAtCreate = -1;
    Vec3 positionAtCreate{-1.0f};
    void OnCreate() override {
        valueAtCreate = value;
        positionAtCreate = transform()->position();
    }
};

Template MakeMarkerTemplate() {
    return {"Marker", [](Transform* parent) {
                GameObject* o = GameObject::Create("Marker", parent);
                // A scale of its own, so that the test can see whether the scale given to
                // InstantiateLocal replaces it.
                o->transform()->SetLocalScale(Vec3(3.0f));
                o->AddComponent<Marker>()->value = 42;
                GameObject::Create("Light", o->transform())->AddComponent<Part>("light");
                return o;
            }};
}

// Position and parent are applied after the builder returns but before OnCreate, so OnCreate
// already reads the final place. The builder's field value is there by then too.
TEST_F(EngineTest, InstantiatePlacesTheCopyBeforeCreatingIt) {
    const Template markerTemplate = MakeMarkerTemplate();
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPosition(Vec3(100.0f, 0.0f, 0.0f));

    GameObject* copy =
        GameObject::Instantiate(markerTemplate, Vec3(1, 2, 3), IdentityQuat(), holder->transform());
    ASSERT_NE(copy, nullptr);
    auto* marker = copy->GetComponent<Marker>();
    EXPECT_EQ(marker->valueAtCreate, 42);
    EXPECT_EQ(marker->positionAtCreate, Vec3(1, 2, 3));
    EXPECT_EQ(copy->transform()->parent(), holder->transform());
    // The position passed to Instantiate is in world space: with the holder at x = 100, world x =
    // 1 becomes local 1 - 100 = -99.
    EXPECT_EQ(copy->transform()->localPosition(), Vec3(-99, 2, 3));

    GameObject* local = GameObject::InstantiateLocal(markerTemplate, holder->transform(), Vec3(0, 1, 0),
                                                     IdentityQuat(), 0.5f);
    // InstantiateLocal takes the position relative to the parent, so (0, 1, 0) under the holder
    // reads as (100, 1, 0) in the world.
    EXPECT_EQ(local->GetComponent<Marker>()->positionAtCreate, Vec3(100, 1, 0));
    // The given 0.5 replaces the builder's 3; multiplied together they would make 1.5.
    EXPECT_EQ(local->transform()->localScale(), Vec3(0.5f));
    // Each instantiation runs the builder again, so the copies share no child objects.
    EXPECT_NE(local->transform()->Find("Light"), copy->transform()->Find("Light"));
    EXPECT_EQ(holder->transform()->childCount(), 2);
}

// An empty builder and one that returns null are separate cases with their own messages; both give
// the caller a null pointer.
TEST_F(EngineTest, TemplateWithoutBuilderIsReported) {
    LogCapture log;
    EXPECT_EQ(GameObject::Instantiate(Template{"Empty", {}}), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Template 'Empty' has no builder; nothing instantiated"));
    EXPECT_EQ(GameObject::Instantiate(Template{"Null", [](Transform*) { return nullptr; }}), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Template 'Null' built no object"));
}

TEST_F(EngineTest, RefsReadNoneOnceDestroyedEvenWhenTheSlotIsReused) {
    GameObject* first = GameObject::Create("First");
    Part* part = first->AddComponent<Part>("p");
    const Ref<GameObject> objectRef(first);
    const Ref<Component> partRef(part);
    const Ref<Transform> transformRef(first->transform());
    EXPECT_TRUE(objectRef == first);
    EXPECT_EQ(partRef.get(), part);
    GameObject::Destroy(first);
    // Destroy only marks the object, so a frame has to end before the Refs can read none.
    Frames(1);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(partRef);
    EXPECT_FALSE(transformRef);
    // New objects take the freed slots; the old Refs must not answer to them.
    for (int i = 0; i < 8; ++i) GameObject::Create("New")->AddComponent<Part>();
    EXPECT_EQ(objectRef.get(), nullptr);
    EXPECT_EQ(partRef.get(), nullptr);
    // A Ref whose object is gone compares equal to one that was never set.
    EXPECT_TRUE(objectRef == Ref<GameObject>());
}

TEST_F(EngineTest, LayersOutsideTheRangeAreRefused) {
    LogCapture log;
    GameObject* o = GameObject::Create("Car");
    o->SetLayer(8);
    o->SetLayer(32);
    o->SetLayer(-1);
    // Both bad values, one past the upper end and one below zero, leave the earlier layer 8 in
    // place; they are not clamped.
    EXPECT_EQ(o->layer(), 8);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Layer 32 refused for object 'Car': layers are 0 to 31"));
}

}  // namespace
}  // namespace dt::test
