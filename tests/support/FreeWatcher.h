/*
 * watch registers with a component, whose destruction comes back through Notification and moves
 * its pointer from watched_ to gone_.
 */
#pragma once
// Records which watched components are destroyed, in order, through the components' free
// notification.
#include <algorithm>
#include <vector>

#include "platform/Component.h"

namespace lumo::test {

class FreeWatcher : public TComponent {
public:
  FreeWatcher() : TComponent(nullptr) {}
  // Unregisters only from components that are still alive.
  ~FreeWatcher() override {
    for (TComponent* c : watched_) RemoveFreeNotification(c);
  }
  void watch(TComponent* c) {
    watched_.push_back(c);
    FreeNotification(c);
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op != TOperation::opRemove) return;
    gone_.push_back(c);
    // Without this the destructor would pass on a dangling pointer.
    std::erase(watched_, c);
  }
  // Compares addresses only, since the component no longer exists.
  bool isGone(const TComponent* c) const { return std::find(gone_.begin(), gone_.end(), c) != gone_.end(); }
  const std::vector<const TComponent*>& gone() const { return gone_; }

private:
  std::vector<const TComponent*> gone_;
  std::vector<TComponent*> watched_;
};

}  // namespace lumo::test
