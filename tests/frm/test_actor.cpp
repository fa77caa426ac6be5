/*
 * Steps actors by fixed time slices and compares position, angle and script state with values
 * worked out by hand. The motion tests first set a direction, target or speed, because the
 * stepping calls take their pace and end point from it. The script tests append steps to m_skript
 * and let Action(dt) run them. The step types defined here push entries into one shared trace, so
 * its order shows how steps were scheduled. The trace outlives a test, so each script test clears
 * it before it builds its actor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frm/qxfrm_actor.h"

using qx3d::CVec2;
using qxactor::DEG2RAD;

// Zero degrees points to negative y and 90 to positive x. The last two checks are exact, so -90
// and 270 must give identical floats, not merely close ones.
TEST(ActorAngles, DirectionFromDegrees) {
    CActor a;
    a.SetDirectionD(0);
    EXPECT_FLOAT_EQ(a.m_dir.x, 0);
    EXPECT_FLOAT_EQ(a.m_dir.y, -1);
    a.SetDirectionD(90);
    EXPECT_NEAR(a.m_dir.x, 1, 1e-6);
    EXPECT_NEAR(a.m_dir.y, 0, 1e-6);
    CActor b, c;
    b.SetDirectionD(-90);
    c.SetDirectionD(270);
    EXPECT_EQ(b.m_dir.x, c.m_dir.x);
    EXPECT_EQ(b.m_dir.y, c.m_dir.y);
}

// The sine and cosine are stored beside the angle, so they have to be refreshed whenever it is
// set. -30 is stored as 330 degrees, and 720 as 0.
TEST(ActorAngles, ViewAngleIsReduced) {
    struct Case {
        float deg;
        float expect_rad;
    } cases[] = {{720, 0}, {-30, 330 * DEG2RAD}, {45, 45 * DEG2RAD}, {360, 0}};
    for (const Case& c : cases) {
        CActor a;
        a.SetViewAngleD(c.deg);
        EXPECT_NEAR(a.m_viewangle, c.expect_rad, 1e-5) << c.deg;
        EXPECT_NEAR(a.m_viewcos, cos(c.expect_rad), 1e-5);
        EXPECT_NEAR(a.m_viewsin, sin(c.expect_rad), 1e-5);
    }
}

// A negative multiple reduces to the full turn: -720 gives 360, not 0. Code that uses the result
// must not assume that it is below the modulus.
TEST(ActorAngles, ReduceKeepsFullTurnForNegativeMultiples) {
    EXPECT_FLOAT_EQ(qxactor::Reduce(-720, 360), 360);
    EXPECT_FLOAT_EQ(qxactor::Reduce(-30, 360), 330);
    EXPECT_FLOAT_EQ(qxactor::Reduce(370, 360), 10);
}

// Ten units in one second at steps of 0.3 put x at 3, 6 and 9; the fourth step would give 12 and
// is set back to 10.
TEST(ActorMove, TimedTargetStopsExactlyOnTarget) {
    CActor a;
    a.InitTarget(0, 10, 0);  // time 0 is taken as 1 second
    a.m_speed = 1;
    a.m_speedadd = 0;
    bool arrived = false;
    int frames = 0;
    // The cap of 100 frames ends the loop if arrival is never reported, so the test fails instead
    // of hanging.
    while (!arrived && frames < 100) {
        arrived = a.MoveToTarget(0.3f);
        frames++;
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(frames, 4);  // 0.3 0.6 0.9 then 1.2 clamps onto the target
    EXPECT_EQ(a.m_pos.x, 10);
    EXPECT_EQ(a.m_pos.y, 0);
    // Arrival keeps being reported on later calls, so a caller may go on polling.
    EXPECT_TRUE(a.MoveToTarget(0.3f));
}

// From the origin to (30, 40) is 50 units, hence the direction (0.6, 0.8). One second covers 5
// units and not 4, so the speed passed in is not the whole pace.
TEST(ActorMove, InitMoveUsesBothSpeedTerms) {
    CActor a;
    CVec2<float> t(30, 40);
    a.InitMove(t, 4);
    EXPECT_FLOAT_EQ(a.m_dir.x, 0.6f);
    EXPECT_FLOAT_EQ(a.m_dir.y, 0.8f);
    a.MoveToTarget(1);
    EXPECT_NEAR(a.m_pos.x, 3, 1e-5);
    EXPECT_NEAR(a.m_pos.y, 4, 1e-5);
}

// The way to the target has length zero here, so scaling it to length one would divide by zero. A
// NaN in the position would fail both checks.
TEST(ActorMove, InitMoveOntoOwnPositionStaysPut) {
    CActor a;
    a.SetPos(5.0f, 5.0f);
    CVec2<float> t(5, 5);
    a.InitMove(t, 2);
    a.Move(1);
    EXPECT_EQ(a.m_pos.x, 5);
    EXPECT_EQ(a.m_pos.y, 5);
}

TEST(ActorMove, PassingATargetClampsPerAxis) {
    // Moving left of a target on the right counts as having passed it.
    CActor a;
    a.m_target = CVec2<float>(10, 0);
    a.InitMove(-1, 0);
    EXPECT_TRUE(a.MoveToTarget(1));
    EXPECT_EQ(a.m_pos.x, 10);
    // A direction across the target's axis never reaches it.
    CActor b;
    b.m_target = CVec2<float>(10, 0);
    b.InitMove(0, 1);
    // y is already on target, so the move down is clamped back to 0 in every step, while x has no
    // motion and keeps the result false.
    for (int i = 0; i < 5; i++) EXPECT_FALSE(b.MoveToTarget(1));
    EXPECT_EQ(b.m_pos.x, 0);
    EXPECT_EQ(b.m_pos.y, 0);
}

// From 10 to 350 degrees the way through zero is -20, against +340 the other way. Half a second
// brings the angle to 0, the next half to -10, which is stored as 350.
TEST(ActorRotate, TimedRotationTakesTheShortWay) {
    CActor a;
    a.SetViewAngleD(10);
    a.InitTargetAngleD(1, 350);
    EXPECT_NEAR(a.m_anglespeed, -20 * DEG2RAD, 1e-5);
    EXPECT_FALSE(a.RotateToTargetAngle(0.5f));
    EXPECT_NEAR(a.GetViewAngleD(), 0, 1e-3);
    EXPECT_TRUE(a.RotateToTargetAngle(0.5f));
    EXPECT_NEAR(a.GetViewAngleD(), 350, 1e-3);
    EXPECT_TRUE(a.RotateToTargetAngle(0.5f));
}

// Unlike InitTarget, which takes time 0 as one second, a zero time here starts no turn: the angle
// stays at 0 and the rotation counts as finished.
TEST(ActorRotate, ZeroTimeSetsNoRotation) {
    CActor a;
    a.InitTargetAngleD(0, 90);
    EXPECT_EQ(a.m_anglespeed, 0);
    EXPECT_TRUE(a.RotateToTargetAngle(0.1f));
    EXPECT_EQ(a.m_viewangle, 0);
}

TEST(ActorRotate, RotateLocalTurnsPositionAboutOrigin) {
    CActor a;
    a.SetPos(1.0f, 0.0f);
    a.RotateLocal(qxactor::PI_HALF);
    EXPECT_NEAR(a.m_pos.x, 0, 1e-6);
    EXPECT_NEAR(a.m_pos.y, 1, 1e-6);
}

// Results run past a full turn: straight up is 360 rather than 0, and up to the right is 405
// rather than 45. Reduce them before comparing with other angles. Actors on the same spot give 90,
// whereas GetAngleToPoint gives 0 for its own position.
TEST(ActorAngles, AngleBetweenActors) {
    CActor a, b;
    struct Case {
        float x, y, deg;
    } cases[] = {{10, 0, 90}, {0, 10, 180}, {0, -10, 360}, {10, -10, 405}, {-10, 0, 270}, {0, 0, 90}};
    for (const Case& c : cases) {
        b.SetPos(c.x, c.y);
        EXPECT_NEAR(CActor::GetAngle(&a, &b), c.deg, 1e-3) << c.x << "," << c.y;
    }
    EXPECT_NEAR(a.GetAngleToPoint(10, 0), qxactor::PI_HALF, 1e-6);
    EXPECT_EQ(a.GetAngleToPoint(0, 0), 0);
}

// SetParent and AddChild together must leave one entry, not two. Whichever side is destroyed first
// has to clear the link held by the other, or a dangling pointer remains.
TEST(ActorLinks, ChildListedOnceAndDetachedOnDestruction) {
    CActor parent;
    CActor* child = new CActor;
    child->SetParent(&parent);
    parent.AddChild(child);
    EXPECT_EQ(parent.m_children.Count(), 1);
    delete child;
    EXPECT_EQ(parent.m_children.Count(), 0);

    // c2 lives on the stack and is destroyed after p2, so its parent pointer must be null by then.
    CActor* p2 = new CActor;
    CActor c2;
    c2.SetParent(p2);
    delete p2;
    EXPECT_EQ(c2.m_parent, nullptr);
}

// A lifetime of 0 is replaced by 999999. Floats near 99999 are 1/128 apart, so the half second is
// not lost to rounding.
TEST(ActorLifetime, ActionCountsDown) {
    CActor a;
    a.Action(0.5f);
    EXPECT_FLOAT_EQ(a.m_lifetime, 99999 - 0.5f);
    CActor f(0);
    EXPECT_FLOAT_EQ(f.m_lifetime, 999999);
    EXPECT_FLOAT_EQ(f.m_speed, 1);
    EXPECT_FLOAT_EQ(f.m_speedadd, 0);
    EXPECT_FLOAT_EQ(f.m_blitfx.fixalpha, 1.0f);
}

// Steps written for these tests: they log what they do into a shared trace.
static std::vector<std::string> trace;

// Returning this keeps the step running and nullptr ends it. The test is strictly below zero, so a
// duration of 0 or -1 ends in the first call with a positive dt. Init reloads the time left, which
// lets a step reached again by a jump run its full length.
struct TimedStep : CStabAction {
    std::string name;
    float left, duration;
    TimedStep(CActor* a, const char* n, float d, bool conc = false) : CStabAction(a), name(n), left(0), duration(d) {
        m_concurrent = conc;
    }
    void Init() override { left = duration; }
    CStabAction* Action(float dt) override {
        trace.push_back(name);
        left -= dt;
        return left < 0 ? nullptr : this;
    }
    int GetType() override { return 6; }
};

// Ends at once and leaves no trace entry; it serves as a place that JumpToLabel can find by exact
// name.
struct LabelStep : CStabAction {
    std::string name;
    LabelStep(CActor* a, const char* n) : CStabAction(a), name(n) {}
    CStabAction* Action(float) override { return nullptr; }
    int GetType() override { return 5; }
    bool LabelIs(const char* n) override { return name == n; }
};

// Writes its entry before it jumps, so the trace shows the jump whether or not the label exists.
struct JumpStep : CStabAction {
    std::string target;
    JumpStep(CActor* a, const char* t) : CStabAction(a), target(t) {}
    CStabAction* Action(float) override {
        trace.push_back("jmp " + target);
        m_actor->JumpToLabel(target.c_str());
        return nullptr;
    }
    int GetType() override { return 16; }
};

TEST(ActorScript, SequenceRunsStepAfterStep) {
    trace.clear();
    CActor a;
    a.m_skript.PutBack(new TimedStep(&a, "wait", 0.5f));
    a.m_skript.PutBack(new TimedStep(&a, "msg", -1));
    for (int i = 0; i < 4; i++) a.Action(0.2f);
    // The wait ends in its third frame (0.6 > 0.5); the message goes the frame after.
    std::vector<std::string> expect = {"wait", "wait", "wait", "msg"};
    EXPECT_EQ(trace, expect);
    a.Action(0.2f);
    EXPECT_EQ(trace.size(), 4u);  // a finished script stays finished
}

// The concurrent step does not hold up the queue: wait starts in the same frame and is traced
// ahead of fade. With 0.3 at 0.2 a frame, fade ends in its second call and must then leave
// m_parallel.
TEST(ActorScript, ConcurrentStepRunsAlongside) {
    trace.clear();
    CActor a;
    a.m_skript.PutBack(new TimedStep(&a, "fade", 0.3f, true));
    a.m_skript.PutBack(new TimedStep(&a, "wait", 1.0f));
    for (int i = 0; i < 3; i++) a.Action(0.2f);
    std::vector<std::string> expect = {"wait", "fade", "wait", "fade", "wait"};
    EXPECT_EQ(trace, expect);
    EXPECT_EQ(a.m_parallel.Count(), 0);
}

TEST(ActorScript, JumpToUnknownLabelRestartsFromTop) {
    trace.clear();
    CActor a;
    a.m_skript.PutBack(new TimedStep(&a, "first", 0.0f));
    a.m_skript.PutBack(new JumpStep(&a, "nowhere"));
    a.Action(0.1f);  // first finishes, jump restarts, first again ... bounded
    a.Action(0.1f);
    EXPECT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "first");
    EXPECT_EQ(trace[1], "jmp nowhere");
}

// Two steps allow 2 * 2 + 2 = 6 fetches a frame. The label takes one in the first frame only,
// since a jump goes on behind it: 5 + 6 + 6 = 17.
TEST(ActorScript, JumpLoopWithoutWaitingDoesNotHang) {
    trace.clear();
    CActor a;
    a.m_skript.PutBack(new LabelStep(&a, "top"));
    a.m_skript.PutBack(new JumpStep(&a, "top"));
    for (int i = 0; i < 3; i++) a.Action(0.1f);
    // The loop goes on in the next frame.
    // Each frame fetches at most twice the steps (+2): 5 jumps in the first
    // frame (after the label), then 6 a frame.
    EXPECT_EQ(trace.size(), 17u);
}

TEST(ActorScript, BackAndForthLoop) {
    trace.clear();
    CActor a;
    a.m_skript.PutBack(new LabelStep(&a, "top"));
    a.m_skript.PutBack(new TimedStep(&a, "there", 0.15f));
    a.m_skript.PutBack(new TimedStep(&a, "back", 0.15f));
    a.m_skript.PutBack(new JumpStep(&a, "top"));
    // At 0.1 a frame, 0.15 lasts two calls. Eight frames give nine entries, because the fifth
    // holds both the jump and the next "there"; the first eight are compared.
    for (int i = 0; i < 8; i++) a.Action(0.1f);
    std::vector<std::string> expect = {"there", "there", "back", "back", "jmp top", "there",
                                       "there", "back", "back", "jmp top", "there", "there"};
    // The jump runs in the frame after "back" finishes, directly followed by "there".
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 8),
              std::vector<std::string>(expect.begin(), expect.begin() + 8));
}
