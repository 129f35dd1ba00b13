#include <gtest/gtest.h>

#include <memory>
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
