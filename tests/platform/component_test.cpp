#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/Component.h"

using namespace lumo;

namespace {

int gDestroyed = 0;

class Probe : public TComponent {
  LUMO_COMPONENT(Probe, TComponent)
public:
  using TComponent::TComponent;
  ~Probe() override { ++gDestroyed; }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) removed = c;
  }
  TComponent* removed = nullptr;
};
LUMO_COMPONENT_IMPL(Probe, TComponent)

class AbstractProbe : public TComponent {
  LUMO_COMPONENT(AbstractProbe, TComponent)
};
LUMO_ABSTRACT_COMPONENT_IMPL(AbstractProbe, TComponent)

}  // namespace

TEST(Component, OwnerDestroysChildrenAndChildUnlinksItself) {
  gDestroyed = 0;
  auto* root = new Probe(nullptr);
  auto* a = new Probe(root);
  new Probe(a);
  auto* b = new Probe(root);
  EXPECT_EQ(root->ComponentCount(), 2);
  delete b;  // leaves its owner's list
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0), a);
  EXPECT_THROW(root->Components(1), EListError);
  delete root;
  EXPECT_EQ(gDestroyed, 4);
}

TEST(Component, FreeNotificationBothWays) {
  Probe watcher(nullptr);
  auto* shared = new Probe(nullptr);
  watcher.FreeNotification(shared);
  delete shared;
  EXPECT_EQ(watcher.removed, shared);
  // The link is gone: destroying the watcher later touches nothing freed.
  auto* other = new Probe(nullptr);
  other->FreeNotification(&watcher);
  other->RemoveFreeNotification(&watcher);
  delete other;
  EXPECT_EQ(watcher.removed, shared);
}

TEST(Component, InsertMovesBetweenOwners) {
  Probe a(nullptr), b(nullptr);
  auto* c = new Probe(&a);
  b.InsertComponent(c);
  EXPECT_EQ(a.ComponentCount(), 0);
  EXPECT_EQ(c->Owner(), &b);
}

namespace {
// A container that frees what it holds without owning it.
class Box : public TComponent {
public:
  using TComponent::TComponent;
  TComponent* hold(std::unique_ptr<TComponent> c) {
    static_cast<Box*>(c.get())->setHolder(this);
    held_.push_back(std::move(c));
    return held_.back().get();
  }

private:
  std::vector<std::unique_ptr<TComponent>> held_;
};
}  // namespace

// No component comes to own itself or what holds it, through owners or containers, and what a
// container holds has no owner besides.
TEST(Component, InsertRefusesWhatWouldHoldItselfOrIsHeld) {
  Probe a(nullptr);
  auto* b = new Probe(&a);
  auto* c = new Probe(b);
  EXPECT_THROW(c->InsertComponent(&a), EComponentError);
  EXPECT_THROW(b->InsertComponent(b), EComponentError);
  EXPECT_EQ(a.Owner(), nullptr);
  EXPECT_EQ(b->ComponentCount(), 1);

  auto* box = new Box(b);
  TComponent* held = box->hold(std::make_unique<Box>(nullptr));
  EXPECT_EQ(held->Owner(), nullptr);
  EXPECT_EQ(held->Holder(), box);
  EXPECT_THROW(a.InsertComponent(held), EComponentError);
  EXPECT_THROW(box->InsertComponent(held), EComponentError);
  box->RemoveComponent(held);  // not owned: nothing happens
  EXPECT_EQ(held->Holder(), box);
  auto* below = new Probe(held);
  EXPECT_THROW(below->InsertComponent(&a), EComponentError);
  EXPECT_THROW(held->InsertComponent(box), EComponentError);
  EXPECT_EQ(box->Owner(), b);
  c->InsertComponent(below);  // nothing on the way up from c holds it
  EXPECT_EQ(below->Owner(), c);
}

namespace {
// Notes in its own state what it is told, and lets go of its links before that state goes.
class Tracker : public TComponent {
public:
  using TComponent::TComponent;
  ~Tracker() override { releaseFreeNotifications(); }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) told.push_back(c);
  }
  std::vector<TComponent*> told;
};

// Frees itself when told that what it watches is gone.
class SelfFreeing : public TComponent {
public:
  using TComponent::TComponent;
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) delete this;
  }
};
}  // namespace

// Two linked components freed on two threads at once: whichever is told, it is told while whole.
TEST(Component, LinkedComponentsFreedOnTwoThreadsAtOnce) {
  for (int round = 0; round < 200; ++round) {
    auto* a = new Tracker(nullptr);
    auto* b = new Tracker(nullptr);
    auto* c = new Tracker(nullptr);
    a->FreeNotification(b);
    b->FreeNotification(c);
    c->FreeNotification(a);
    std::thread other([b] { delete b; });
    std::thread third([c] { delete c; });
    delete a;
    other.join();
    third.join();
  }
}

// A component that frees itself from its Notification is not touched again.
TEST(Component, AComponentToldMayFreeItself) {
  auto* watched = new Probe(nullptr);
  Tracker bystander(nullptr);
  auto* gone = new SelfFreeing(nullptr);
  gone->FreeNotification(watched);
  bystander.FreeNotification(watched);
  gone->FreeNotification(&bystander);
  const TComponent* const first = gone;
  delete watched;
  // It went first, while `watched` was telling it.
  ASSERT_EQ(bystander.told.size(), 2u);
  EXPECT_EQ(bystander.told[0], first);
  EXPECT_EQ(bystander.told[1], watched);
}

TEST(ClassRegistry, ByNameIgnoringCaseAndRefusingClashes) {
  RegisterClass(Probe::Meta);
  RegisterClass(Probe::Meta);  // once is enough; twice does nothing
  EXPECT_EQ(GetClass("probe"), &Probe::Meta);
  EXPECT_EQ(&FindClass("PROBE"), &Probe::Meta);
  EXPECT_EQ(GetClass("NoSuchClass"), nullptr);
  EXPECT_THROW(FindClass("NoSuchClass"), EClassNotFound);
  const TMetaClass impostor{"Probe", &TComponent::Meta, nullptr};
  EXPECT_THROW(RegisterClass(impostor), Exception);

  std::unique_ptr<TComponent> made(FindClass("Probe").Create(nullptr));
  EXPECT_TRUE(made->InheritsFrom(Probe::Meta));
  EXPECT_TRUE(made->InheritsFrom(TComponent::Meta));
  EXPECT_EQ(made->ClassName(), "Probe");
  EXPECT_THROW(AbstractProbe::Meta.Create(nullptr), EAbstractError);
  EXPECT_THROW(CreateAs<AbstractProbe>(Probe::Meta, nullptr), EInvalidCast);
  UnRegisterClass(Probe::Meta);
  EXPECT_EQ(GetClass("Probe"), nullptr);
}
