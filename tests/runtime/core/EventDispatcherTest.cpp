/*
 * Exercises event dispatch, typed and scoped listeners, the signal type and log capture with small
 * in-memory objects. Node supplies the parent link that bubbling follows, and Payload is an event
 * that carries data. Listeners append to local vectors or raise counters, and the assertions then
 * compare these, including their order. The connections returned by on and connect are mostly kept
 * in locals, so a test can end one at a chosen moment, during or after a dispatch.
 */
#include "runtime/core/EventDispatcher.h"
#include "runtime/core/Log.h"
#include "runtime/core/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A node that bubbles to its parent, like a display object.
class Node : public rt::EventDispatcher {
public:
    explicit Node(std::string n, Node* parent = nullptr) : name(std::move(n)), parent_(parent) {}
    std::string name;

protected:
    // Gives the dispatcher the next stop of a bubbling event; a null parent ends the walk.
    rt::EventDispatcher* bubbleParent() const override { return parent_; }

private:
    // Not owned. The tests declare parents before children, so a parent is destroyed after the
    // nodes that point at it.
    Node* parent_;
};

struct Payload : rt::Event {
    explicit Payload(int v) : rt::Event("payload"), value(v) {}
    int value;
};

TEST(EventDispatcherTest, AListenerRemovedDuringDispatchIsNotCalledAgain)
{
    Node node("n");
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which holds it by reference and runs only after the
    // assignment below.
    rt::Connection second;
    auto first = node.on("ping", [&](rt::Event&) {
        calls.push_back("first");
        second.disconnect();
    });
    second = node.on("ping", [&](rt::Event&) { calls.push_back("second"); });
    rt::Event e("ping");
    node.dispatchEvent(e);
    // The second listener was still connected when the dispatch began, yet its removal takes
    // effect at once.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_FALSE(node.hasListener("nothing"));
    EXPECT_TRUE(node.hasListener("ping"));
}

TEST(EventDispatcherTest, AListenerCanRemoveItselfAndOneAddedDuringDispatchWaits)
{
    Node node("n");
    int selfCalls = 0, lateCalls = 0;
    rt::Connection self;
    self = node.on("ping", [&](rt::Event&) {
        ++selfCalls;
        self.disconnect();
        // The returned connection is dropped, but the listener stays: lateCalls reaches 1 in the
        // next dispatch. Dropping a plain Connection does not disconnect.
        node.on("ping", [&](rt::Event&) { ++lateCalls; });
    });
    rt::Event e("ping");
    node.dispatchEvent(e);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(lateCalls, 0) << "added during the dispatch: does not hear it";
    node.dispatchEvent(e);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(lateCalls, 1);
}

TEST(EventDispatcherTest, BubblingVisitsTargetThenParentsWithTargetAndCurrentTarget)
{
    Node root("root");
    Node middle("middle", &root);
    Node leaf("leaf", &middle);
    std::vector<std::string> visits;
    auto log = [&](Node& n) {
        // The target stays leaf for the whole walk, while the current target follows the node
        // being visited.
        return n.on("tap", [&visits, &n, &leaf](rt::Event& e) {
            EXPECT_EQ(e.target(), &leaf);
            EXPECT_EQ(e.currentTarget(), &n);
            visits.push_back(n.name + (e.phase() == rt::EventPhase::AtTarget ? "@target" : "@bubble"));
        });
    };
    // Connected root first, so the order leaf, middle, root cannot come from the order of
    // connecting.
    auto c1 = log(root), c2 = log(middle), c3 = log(leaf);

    rt::Event bubbling("tap", rt::Bubbles::Yes);
    EXPECT_TRUE(leaf.dispatchEvent(bubbling));
    EXPECT_EQ(visits, (std::vector<std::string>{"leaf@target", "middle@bubble", "root@bubble"}));

    visits.clear();
    // Without Bubbles::Yes the event stays at its target, although the parents still listen.
    rt::Event plain("tap");
    leaf.dispatchEvent(plain);
    EXPECT_EQ(visits, std::vector<std::string>{"leaf@target"});
}

TEST(EventDispatcherTest, StopPropagationFinishesTheCurrentTargetOnly)
{
    Node root("root");
    Node leaf("leaf", &root);
    std::vector<std::string> calls;
    auto a = leaf.on("tap", [&](rt::Event& e) {
        calls.push_back("leaf1");
        // The other listener on leaf still runs; the walk to root is what stops, and dispatchEvent
        // then returns false.
        e.stopPropagation();
    });
    auto b = leaf.on("tap", [&](rt::Event&) { calls.push_back("leaf2"); });
    auto c = root.on("tap", [&](rt::Event&) { calls.push_back("root"); });
    rt::Event e("tap", rt::Bubbles::Yes);
    EXPECT_FALSE(leaf.dispatchEvent(e));
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf1", "leaf2"}));

    calls.clear();
    a.disconnect();
    auto d = leaf.on("tap", [&](rt::Event& ev) {
        calls.push_back("leaf3");
        ev.stopImmediatePropagation();
    });
    leaf.dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf2", "leaf3"}));
}

TEST(EventDispatcherTest, AListenerThatThrowsLeavesTheDispatcherPruningAsBefore)
{
    Node node("n");
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto thrower = node.on("e", [](rt::Event&) { throw std::runtime_error("listener broke"); });
    // The shared pointer moves into the closure, so watch expires only when the dispatcher
    // destroys that closure, not at the disconnect.
    rt::Connection keeper = node.on("e", [held = std::move(held)](rt::Event&) {});
    rt::Event first("e");
    // The exception reaches the caller. A dispatcher that still counted itself as busy afterwards
    // would keep its disconnected listeners, and the last check would fail.
    EXPECT_THROW(node.dispatchEvent(first), std::runtime_error);
    thrower.disconnect();
    keeper.disconnect();
    // Pruned once the dispatcher is idle again: what the listener held goes.
    rt::Event second("e");
    node.dispatchEvent(second);
    node.on("other", [](rt::Event&) {});
    EXPECT_TRUE(watch.expired());
}

TEST(EventDispatcherTest, TypedListenerReadsThePayload)
{
    Node node("n");
    int seen = 0;
    // The template argument is the type the listener receives; the name must match the one Payload
    // passes to its base.
    auto c = node.on<Payload>("payload", [&](Payload& p) { seen = p.value; });
    Payload p(42);
    node.dispatchEvent(p);
    EXPECT_EQ(seen, 42);
}

TEST(EventDispatcherTest, AScopedConnectionStopsListeningWhenItsOwnerDies)
{
    Node node("n");
    int calls = 0;
    {
        // The connection ends at the closing brace, so the second dispatch is not heard and calls
        // stays 1.
        rt::ScopedConnection scoped = node.on("ping", [&](rt::Event&) { ++calls; });
        rt::Event e("ping");
        node.dispatchEvent(e);
    }
    rt::Event e("ping");
    node.dispatchEvent(e);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node.hasListener("ping"));
}

TEST(EventDispatcherTest, DisconnectingAfterTheDispatcherDiedIsHarmless)
{
    // Outlives the node, so it must notice by itself that the dispatcher is gone.
    rt::Connection c;
    {
        Node node("n");
        c = node.on("ping", [](rt::Event&) {});
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();
}

TEST(SignalTest, EmitSnapshotsListenersAndSurvivesItsOwnerDying)
{
    auto signal = std::make_unique<rt::Signal<int>>();
    std::vector<int> got;
    rt::Connection late;
    // The listener connected during emit(1) does not hear that value, or got would also hold 101.
    // Once c1 is gone, emit(2) reaches only the late one and adds 102.
    auto c1 = signal->connect([&](int v) {
        got.push_back(v);
        late = signal->connect([&](int w) { got.push_back(100 + w); });
    });
    signal->emit(1);
    EXPECT_EQ(got, std::vector<int>{1});
    c1.disconnect();
    signal->emit(2);
    EXPECT_EQ(got, (std::vector<int>{1, 102}));

    // The reset destroys the signal while emit is still on the stack, so emit has to finish
    // without the signal's members.
    auto killer = signal->connect([&](int) { signal.reset(); });
    signal->emit(3);  // the signal dies inside its own emit
    EXPECT_EQ(signal, nullptr);
    EXPECT_FALSE(late.connected());
}

TEST(LogTest, CaptureReceivesLinesAndRestoresThePreviousSink)
{
    std::vector<std::string> outer;
    // The sink writes to a local vector, so the previous one must be put back before the test
    // returns.
    auto previous = rt::Log::setSink([&](std::string_view l) { outer.emplace_back(l); });
    {
        rt::LogCapture capture;
        rt::Log::write("inner line");
        EXPECT_TRUE(capture.contains("inner"));
        EXPECT_EQ(capture.lines().size(), 1u);
    }
    rt::Log::write("outer line");
    EXPECT_EQ(outer, std::vector<std::string>{"outer line"});
    rt::Log::setSink(std::move(previous));
}

}  // namespace
