/*
 * Checks the small effects by their numbers: particle counts and ages, letter offsets, material
 * vectors and baked colours. The base fixture boots the engine with an empty scene; the tests
 * build objects by hand, add an effect and advance frames with h.Step, sixty to the second, so
 * frame counts stand for the times compared. A derived fixture adds a canvas and a six-character
 * label, and two of its tests open a display to compare drawn pixels. Teardown restores the time
 * scale and the screen, which are global.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ColorRampObject.h"
#include "game/ui/ParticleDestructor.h"
#include "game/ui/ParticleTimeUnscaler.h"
#include "game/ui/TextOffsetAnime.h"
#include "game/ui/UnlitUVScroll.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;
using Gfx::Color32;

namespace {

constexpr float TwoPi = 2 * Mathf::PI;

struct EffectsTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        Log::SetInfoToStderr(false);
        Screen::Apply(*DeviceProfile::Find("desktop"));
        h.WriteAsset("build.json", R"({"scenes": ["S"]})");
        h.WriteAsset("scenes/S.json", R"({"objects": []})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
    }
    void TearDown() override {
        Time::setTimeScale(1);
        Screen::Reset();
    }
    // A burst: 10 particles at Play, emitting for 0.2 s, each living `life` seconds.
    ParticleSystem* Burst(GameObject* go, float life, bool play = true) {
        auto* ps = go->AddComponent<ParticleSystem>();
        // These settings come after AddComponent has already started the system with its defaults,
        // so they count from the Play below.
        ps->playOnAwake = false;
        ps->loop = false;
        ps->duration = 0.2f;
        ps->rateOverTime = 0;
        ps->burstCount = 10;
        ps->startLifetime = life;
        // Adding it played it already (play on awake): start over as asked.
        ps->Stop(true);
        // With play false the system is left stopped and empty, which the destructor test uses as
        // an effect that is already over and the Simulate test as a clean start.
        if (play) ps->Play();
        return ps;
    }
};

// Three moments are kept apart: emission ends at 0.2 s, the effect's own particles die at 0.3 s
// and the child's at 0.5 s. Only the last may destroy the target.
TEST_F(EffectsTest, ParticleDestructorWaitsForTheLastParticleThenDestroysItsTargetOnce) {
    // Never played: gone at the first check (its first frame).
    GameObject* idle = GameObject::Create("Idle");
    Burst(idle, 1, false);
    idle->AddComponent<Plume::ParticleDestructor>();
    Ref<GameObject> idleRef(idle);

    // Played: not playing after 0.2 s, but its particles (and a child's) live on to 0.5 s.
    GameObject* holder = GameObject::Create("Holder");
    GameObject* fx = GameObject::Create("Fx");
    fx->transform()->SetParent(holder->transform(), false);
    GameObject* child = GameObject::Create("Sparks");
    child->transform()->SetParent(fx->transform(), false);
    ParticleSystem* ps = Burst(fx, 0.3f);
    Burst(child, 0.5f);
    // The target is the parent, not the object carrying the component, so the check at the end
    // shows that the setting is followed.
    fx->AddComponent<Plume::ParticleDestructor>()->destructorTarget = holder;
    Ref<GameObject> holderRef(holder), fxRef(fx);

    h.Step(2);  // Start on the first frame, the check from then on
    EXPECT_FALSE(idleRef);
    h.Step(14);  // 0.27 s
    // An assertion that stops the test, because ps belongs to this object and the lines below
    // would otherwise read a destroyed component.
    ASSERT_TRUE(fxRef);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive(false));
    h.Step(6);  // 0.37 s: its own are gone, the child's are not
    // Asked with false, IsAlive looks at this system alone; with true it counts the children,
    // whose particles here last 0.2 s longer.
    EXPECT_FALSE(ps->IsAlive(false));
    EXPECT_TRUE(ps->IsAlive(true));
    EXPECT_TRUE(holderRef);
    // The steps add up to 2 + 14 + 6 + 10 = 32 frames, or 0.533 s, just past the child's 0.5 s.
    h.Step(10);  // 0.53 s
    EXPECT_FALSE(holderRef) << "the target goes, with everything under it";
}

TEST_F(EffectsTest, UnscaledParticlesRunWhileGameTimeStandsAndStopWhenDisabled) {
    GameObject* fx = GameObject::Create("Fx");
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(fx->transform(), false);
    ParticleSystem* ps = Burst(fx, 1);
    ParticleSystem* sub = Burst(child, 1);
    GameObject* plain = GameObject::Create("Plain");
    ParticleSystem* still = Burst(plain, 1);
    // Sits on the parent alone; the child has no component of its own, and the separate plain
    // system is the control.
    auto* unscaler = fx->AddComponent<Plume::ParticleTimeUnscaler>();
    Time::setTimeScale(0);
    h.Step(30);  // half a second of unscaled time
    // Thirty frames are 0.5 s, inside the one-second life, so the first particle is still from the
    // original burst and its age measures the time that has run.
    EXPECT_NEAR(ps->Particles()[0].age, 0.5f, 1e-4);
    EXPECT_NEAR(sub->Particles()[0].age, 0.5f, 1e-4) << "children too";
    EXPECT_EQ(still->Particles()[0].age, 0) << "a system without it stands with game time";
    EXPECT_EQ(ps->particleCount(), 10) << "nothing restarted";
    unscaler->setEnabled(false);
    // Had the particles kept running, ten more frames would bring the age to about 0.667. With
    // game time at 0, a disabled component must leave them standing, and the flag on the system
    // must be off again.
    h.Step(10);
    EXPECT_NEAR(ps->Particles()[0].age, 0.5f, 1e-4);
    EXPECT_FALSE(ps->useUnscaledTime);
}

TEST_F(EffectsTest, SimulateAdvancesChildrenAndRestartsWhenAsked) {
    GameObject* fx = GameObject::Create("Fx");
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(fx->transform(), false);
    // Neither system is played and no frame is stepped, so the ages below come from Simulate
    // alone. The lives differ, 1 s and 2 s, to tell parent from child.
    ParticleSystem* ps = Burst(fx, 1, false);
    ParticleSystem* sub = Burst(child, 2, false);
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_NEAR(sub->Particles()[0].age, 0.5f, 1e-4);
    // Without a restart the time adds up: 0.5 + 0.75 = 1.25 s, past the parent's life of 1 s but
    // within the child's 2 s.
    ps->Simulate(0.75f, true, false);
    EXPECT_EQ(ps->particleCount(), 0) << "their second ran out";
    EXPECT_NEAR(sub->Particles()[0].age, 1.25f, 1e-4);
    // By default the children count, so the child's particles keep the parent alive; asked about
    // itself alone it is dead.
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_FALSE(ps->IsAlive(false));
    // Children are left out and a restart is asked for: the parent has its ten particles again,
    // while the child's age stays at 1.25 rather than becoming 1.35 or 0.1.
    ps->Simulate(0.1f, false, true);
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_NEAR(sub->Particles()[0].age, 1.25f, 1e-4) << "without children the child waits";
}

// Adds a centred label with the text HOP IT: six characters, of which index 3 is the space that
// the tests treat apart.
struct TextEffectTest : EffectsTest {
    UI::Text* label = nullptr;
    void SetUp() override {
        // The engine has to be booted before objects can be made, so the base setup runs first.
        EffectsTest::SetUp();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<UI::Canvas>();
        GameObject* go = GameObject::Create("Label");
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<UI::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = {600, 100};
        label = go->AddComponent<UI::Text>();
        label->text = "HOP IT";
        label->fontSize = 60;
        label->alignment = UI::Text::Alignment::MiddleCenter;
    }
};

TEST_F(TextEffectTest, LettersHopOneAfterAnotherStepByStep) {
    auto* anime = label->gameObject()->AddComponent<Plume::TextOffsetAnime>();
    // The defaults are checked first because the formula below repeats them as plain numbers; a
    // changed default fails here, before the frame-by-frame comparison.
    EXPECT_EQ(anime->speed, 8);
    EXPECT_EQ(anime->positionOffset, (Vector3{0, 50, 0}));
    EXPECT_FLOAT_EQ(anime->cycle, -0.15f);
    EXPECT_EQ(anime->cycleOffset, 2);
    // The phase starts two turns in and falls back 0.15 of a turn per letter. Odd turns rest at 0;
    // in even turns the letter follows a sine times 50, with the negative half held at 0. For
    // letter 0 at t = 0.2 the phase is two turns plus 1.6, giving about 50. Letter 1 at t = 0 is
    // at 1.85 turns, an odd one, giving 0.
    auto expected = [&](float t, int i) {
        float phase = std::fabs(t * 8 + 2 * TwoPi - 0.15f * i * TwoPi);
        if (int64_t(phase / TwoPi) % 2 != 0) return 0.0f;
        return 50 * std::max(0.0f, std::sin(std::fmod(phase, TwoPi)));
    };
    bool restSeen = false, hopSeen = false;
    // Two seconds at speed 8 are about 2.5 turns, enough for letters to go through both a hop and
    // a rest.
    for (int frame = 0; frame < 120; ++frame) {
        // The first step shows time 0, so the time compared is the frame's number before the step,
        // not after it.
        const float t = frame * h.delta;
        h.Step();
        ASSERT_EQ(label->characterCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const Vector2 o = label->CharacterOffset(i);
            if (i == 3) {
                EXPECT_EQ(o, Vector2{}) << "the space stays";
                continue;
            }
            EXPECT_NEAR(o.y, expected(t, i), 1e-3) << "frame " << frame << " letter " << i;
            EXPECT_EQ(o.x, 0);
            hopSeen = hopSeen || o.y > 40;
            // A zero offset alone proves no rest, as the lower half of an even turn is held at 0
            // too; the turn must also be odd.
            restSeen = restSeen ||
                       (o.y == 0 && int64_t((std::fabs(t * 8 + 2 * TwoPi - 0.15f * i * TwoPi)) / TwoPi) % 2);
        }
    }
    EXPECT_TRUE(hopSeen);
    EXPECT_TRUE(restSeen) << "a letter rests on its odd turns";
    // Re-enabled: time starts again; disabled: the label is whole again.
    anime->setEnabled(false);
    EXPECT_FALSE(label->HasCharacterOffsets());
    // No frame is stepped after enabling, so the time read below is the restart value itself.
    anime->setEnabled(true);
    EXPECT_EQ(anime->time, 0);
}

// With an offset of 2, odd turns rest. These two values must leave no resting turn.
TEST_F(TextEffectTest, ACycleOffsetOfZeroOrOneAnimatesEveryTurn) {
    // Stands on its own without a label: OffsetAt works out an offset from a time and a letter
    // index, so no frames are needed.
    Plume::TextOffsetAnime a;
    for (int offset : {0, 1}) {
        a.cycleOffset = offset;
        // A cycle of 0 and a speed of 1 make the phase equal to the time plus whole turns. A
        // quarter turn then gives a sine of 1 and the full 50.
        a.cycle = 0;
        a.speed = 1;
        // A quarter into each of the first four turns the letter is up.
        for (int turn = 0; turn < 4; ++turn)
            EXPECT_NEAR(a.OffsetAt(TwoPi * (turn + 0.25f), 0).y, 50, 1e-2) << offset << " turn " << turn;
    }
    // The phase now starts at turn 3. A time of 0.25 turns is phase 3.25 and hops; 1.25 is phase
    // 4.25, in a resting turn; 0.75 is phase 3.75, in a moving turn but below zero.
    a.cycleOffset = 3;
    EXPECT_NEAR(a.OffsetAt(TwoPi * 0.25f, 0).y, 50, 1e-2) << "turn 3 of the phase";
    EXPECT_EQ(a.OffsetAt(TwoPi * 1.25f, 0).y, 0);
    EXPECT_EQ(a.OffsetAt(TwoPi * 0.75f, 0).y, 0) << "the second half of a turn is down, held at 0";
}

TEST_F(TextEffectTest, OffsetLettersDrawWhereTheirOffsetPutsThem) {
    Gfx::Display display;
    ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
    label->color = Color::white();
    // Rows of the screen holding ink, top and bottom, within the label's columns.
    auto inkRows = [&](int x0, int x1) {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        auto shot = Gfx::Screenshot::Capture(display);
        // Stays at -1 for both if nothing is drawn. Rows count from the top here, so a smaller
        // number is higher on the screen.
        int top = -1, bottom = -1;
        for (int y = 0; y < display.RenderHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (Gfx::Screenshot::PixelAt(shot.get(), x, y).r > 128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return std::pair(top, bottom);
    };
    const auto whole = inkRows(0, 1334);
    // Builds the characters without moving one, so the next picture must match the first.
    label->ForceMeshUpdate();
    const auto same = inkRows(0, 1334);
    EXPECT_EQ(same, whole) << "zero offsets draw the label as it is";
    label->SetCharacterOffset(0, {0, 40});  // the H goes 40 units up
    const auto moved = inkRows(0, 1334);
    // The H reaches the line's top row, so that edge rises by exactly 40 pixels (one canvas unit
    // is one pixel), while the letters that stay hold the bottom row.
    EXPECT_EQ(moved.first, whole.first - 40);
    EXPECT_EQ(moved.second, whole.second);
    label->ClearCharacterOffsets();
    EXPECT_EQ(inkRows(0, 1334), whole);
}

// A kerned pair: the O tucks under the T's bar, so a slice of the line at the O's edge holds a
// piece of the T. Moving the O away must leave the T exactly as it is drawn alone.
TEST_F(TextEffectTest, AMovedLetterTakesNoneOfItsNeighboursInk) {
    Gfx::Display display;
    ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
    label->color = Color::white();
    label->fontSize = 120;
    // Left alignment puts the T at the same place whether it stands alone or before an O. Centred,
    // adding the O would shift it and the pictures could not be compared.
    label->alignment = UI::Text::Alignment::MiddleLeft;
    label->fontStyle = UI::Text::FontStyle::Bold;
    auto shot = [&] {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        return Gfx::Screenshot::Capture(display);
    };
    label->text = "T";
    const auto alone = shot();
    label->text = "TO";
    // Lays out the new text at once, so that index 1 is the O when its offset is set.
    label->ForceMeshUpdate();
    label->SetCharacterOffset(1, {0, 250});  // the O goes up, clear of the T's rows
    const auto moved = shot();
    // The label's rows: 375 +- 100 screen pixels (the canvas is the screen's size).
    int ink = 0, differ = 0;
    for (int y = 275; y < 475; ++y)
        for (int x = 0; x < display.RenderWidth(); ++x) {
            const Color32 a = Gfx::Screenshot::PixelAt(alone.get(), x, y),
                          b = Gfx::Screenshot::PixelAt(moved.get(), x, y);
            // Counting ink guards against an empty pass: two blank pictures would also differ
            // nowhere. The comparison itself is exact, so one faint edge pixel of the O left
            // behind is enough to fail.
            ink += a.r > 128;
            differ += a.r != b.r;
        }
    EXPECT_GT(ink, 500);
    EXPECT_EQ(differ, 0) << "the T's rows hold the T alone";
    int lifted = 0;
    // The label's rows 275 to 474, moved up by 250, are rows 25 to 224.
    for (int y = 25; y < 225; ++y)
        for (int x = 0; x < display.RenderWidth(); ++x)
            lifted += Gfx::Screenshot::PixelAt(moved.get(), x, y).r > 128;
    EXPECT_GT(lifted, 500) << "the O is drawn where it went";

    // The letters that stay do not move by a pixel when another one is lifted: outside the lifted
    // letter's columns the label's rows are as the whole line draws them.
    label->text = "HOP IT";
    label->alignment = UI::Text::Alignment::MiddleCenter;
    label->ClearCharacterOffsets();
    const auto whole = shot();
    label->ForceMeshUpdate();
    // The P is taken because it has a neighbour on its left and a gap on its right, within a
    // centred line.
    label->SetCharacterOffset(2, {0, 250});  // the P
    const auto hop = shot();
    int kept = 0;
    differ = 0;
    for (int x = 0; x < display.RenderWidth(); ++x) {
        bool liftedColumn = false;
        // A column counts as lifted at the faintest trace of red, not at 128, so that the P's soft
        // edges are excluded as well. Its columns have lost their ink in the label's rows and
        // would differ by design.
        for (int y = 25; y < 225 && !liftedColumn; ++y)
            liftedColumn = Gfx::Screenshot::PixelAt(hop.get(), x, y).r > 0;
        if (liftedColumn) continue;
        for (int y = 275; y < 475; ++y) {
            const Color32 a = Gfx::Screenshot::PixelAt(whole.get(), x, y),
                          b = Gfx::Screenshot::PixelAt(hop.get(), x, y);
            // Makes sure enough of the other letters was compared for zero differences to mean
            // something.
            kept += a.r > 128;
            differ += a.r != b.r;
        }
    }
    EXPECT_GT(kept, 2000);
    EXPECT_EQ(differ, 0);
}

TEST_F(EffectsTest, UVScrollMovesTheMaterialOffsetBySpeedTimesDelta) {
    GameObject* go = GameObject::Create("Sky");
    auto* sprite = go->AddComponent<SpriteRenderer>();
    auto* scroll = go->AddComponent<Plume::UnlitUVScroll>();
    // Three speeds tell the components apart. After 0.5 s they give 0.25, -0.5 and 1.0: the stored
    // offset keeps its sign and is not wrapped at 1.
    scroll->speed = {0.5f, -1, 2, 0};
    h.Step(30);
    const Vector4 at = sprite->material()->GetVector("_Offset");
    EXPECT_NEAR(at.x, 0.25f, 1e-5);
    EXPECT_NEAR(at.y, -0.5f, 1e-5);
    EXPECT_NEAR(at.z, 1.0f, 1e-5);
    EXPECT_EQ(scroll->offset, at);
    // Scrolling follows game time, so with a scale of 0 five more frames add nothing.
    Time::setTimeScale(0);
    h.Step(5);
    EXPECT_EQ(sprite->material()->GetVector("_Offset"), at);
}

TEST_F(EffectsTest, ColorRampStoresItsTextureWithTheOtherFields) {
    Texture2D* picture = Texture2D::Create(4, 1);
    // Encodes a small picture on the spot to have a real file to load. Its contents don't matter,
    // as baking overwrites all four pixels.
    const std::vector<uint8_t> png = picture->EncodeToPNG();
    h.WriteAsset("resources/Ramp.png", std::string(png.begin(), png.end()));
    h.WriteAsset("resources/Ramp.json", R"({"type": "Plume.ColorRampObject", "fields": {
        "_reverseGradient": true, "_texture": {"asset": "resources/Ramp.png"}}})");
    auto* ramp = AssetDatabase::Load<Plume::ColorRampObject>("resources/Ramp.json");
    ASSERT_NE(ramp, nullptr);
    // The same pointer is expected, not an equal copy: the ramp refers to the one picture the
    // database hands out for that path.
    ASSERT_EQ(ramp->Texture(), AssetDatabase::Load<Texture2D>("resources/Ramp.png"));
    ramp->ApplyGradient();
    // The asset names no gradient, so the default black to white applies. Reversed, column 0 takes
    // it at 1 - 0 / 3 = 1, which is white, and column 3 at 0.
    EXPECT_EQ(ramp->Texture()->GetPixel32(0, 0), (Color32{255, 255, 255, 255})) << "reversed: white first";
    EXPECT_EQ(ramp->Texture()->GetPixel32(3, 0), (Color32{0, 0, 0, 255}));

    // Written back under its own name, in the field order of the others.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // The archive writes into an ordered JSON object, which keeps fields in the order they were
    // added; a plain one would sort them by name and hide which came last.
    Archive ar(fields, false);
    ramp->Serialize(ar);
    std::vector<std::string> names;
    for (auto& [name, value] : fields.items()) names.push_back(name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "_texture");
}

TEST_F(EffectsTest, ColorRampBakesTheShiftedGradientIntoEveryColumn) {
    Plume::ColorRampObject ramp;
    ramp.ApplyGradient();  // no texture: nothing happens
    Texture2D* t = Texture2D::Create(5, 2);
    ramp.Initialize(t);
    ASSERT_EQ(ramp.Texture(), t);
    auto column = [&](int x) { return t->GetPixel32(x, 1); };
    ramp.ApplyGradient();
    // Columns sit at quarters of the gradient: 63.75, 127.5 and 191.25 round to 64, 128 and 191.
    const uint8_t grey[] = {0, 64, 128, 191, 255};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(column(x), (Color32{grey[x], grey[x], grey[x], 255})) << x;
        EXPECT_EQ(t->GetPixel32(x, 0), column(x)) << "the whole column";
    }
    // The cases start from opaque red fading to half-transparent blue. A third added to the hue
    // turns red (0) into green and takes blue (2/3) round to red; -5/3 ends at the same hues.
    // Saturation -1 with value -0.5 leaves grey at 0.5, stored as 128. With gamma 2 the halved red
    // becomes 0.25, stored as 64, while the alpha of 0.5 stays at 128 because gamma leaves it
    // alone.
    struct Case {
        const char* name;
        float hue, saturate, value, gamma;
        bool reverse;
        Color32 at0, at4;
    } cases[] = {
        {"hue shift 1 changes nothing", 1, 0, 0, 1, false, {255, 0, 0, 255}, {0, 0, 255, 128}},
        {"hue shift a third", 1.0f / 3, 0, 0, 1, false, {0, 255, 0, 255}, {255, 0, 0, 128}},
        {"hue shift below -1 still wraps", -5.0f / 3, 0, 0, 1, false, {0, 255, 0, 255}, {255, 0, 0, 128}},
        {"grey out and darken", 0, -1, -0.5f, 1, false, {128, 128, 128, 255}, {128, 128, 128, 128}},
        {"gamma 2", 0, 0, -0.5f, 2, false, {64, 0, 0, 255}, {0, 0, 64, 128}},
        {"reversed", 0, 0, 0, 1, true, {0, 0, 255, 128}, {255, 0, 0, 255}},
    };
    ramp.SetGradient(Gradient({{Color::red(), 0}, {Color::blue(), 1}}, {{1, 0}, {0.5f, 1}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All five settings are written for each case, so nothing carries over from the one
        // before.
        ramp._hueShift = c.hue;
        ramp._saturateShift = c.saturate;
        ramp._valueShift = c.value;
        ramp._gamma = c.gamma;
        ramp._reverseGradient = c.reverse;
        ramp.ApplyGradient();
        EXPECT_EQ(column(0), c.at0);
        EXPECT_EQ(column(4), c.at4);
    }
    // One pixel wide: the start of the gradient, not 0 / 0.
    Texture2D* one = Texture2D::Create(1, 3);
    Plume::ColorRampObject plain;
    plain.Initialize(one);
    plain.ApplyGradient();
    EXPECT_EQ(one->GetPixel32(0, 2), (Color32{0, 0, 0, 255}));
}

}  // namespace
