#include "services/ReplyQueue.hpp"

#include <algorithm>
#include <iterator>

namespace tolvane {

void ReplyQueue::schedule(Request request, const std::function<bool()>& work, std::function<void(bool)> answer) {
    Fault fault = Fault::Late;
    int late = 0;
    if (auto it = faults_.find(request); it != faults_.end()) {
        fault = it->second.first;
        late = it->second.second;
        faults_.erase(it);
    }
    if (fault == Fault::Never) return;
    // Only the reply waits: a write asked on the last frame before the program ends
    // is then kept.
    const bool ok = fault != Fault::Fail && work();
    add(late, [fault, ok, answer = std::move(answer)] {
        answer(ok);
        if (fault == Fault::Twice) answer(ok);
    });
}

void ReplyQueue::add(int late, std::function<void()> deliver) {
    const std::uint64_t due = frame_ + 1 + static_cast<std::uint64_t>(std::max(late, 0));
    queue_.push_back({due, order_++, std::move(deliver)});
}

void ReplyQueue::pump() {
    ++frame_;
    std::vector<Pending> due;
    auto split =
        std::stable_partition(queue_.begin(), queue_.end(), [this](const Pending& p) { return p.due > frame_; });
    std::move(split, queue_.end(), std::back_inserter(due));
    queue_.erase(split, queue_.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.order < b.order; });
    if (reverse_) std::reverse(due.begin(), due.end());
    // Replies may ask again; those go to the queue for a later pump.
    for (Pending& p : due) p.deliver();
}

}  // namespace tolvane
