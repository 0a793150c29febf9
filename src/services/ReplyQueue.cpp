/*
 * Counts pumps as frames and hands over each reply once its due frame is reached. Waiting entries
 * sit in one vector in asking order; pump() moves the due ones out, closes the gaps and then runs
 * them.
 */
#include "services/ReplyQueue.hpp"

#include <algorithm>

namespace tolvane {

void ReplyQueue::takeFault(Request request, Fault& fault, int& late) {
    if (auto it = faults_.find(request); it != faults_.end()) {
        fault = it->second.first;
        late = it->second.second;
        faults_.erase(it);
    }
}

void ReplyQueue::add(int late, std::function<void()> deliver, std::function<void(bool)> answer, bool ok, bool twice) {
    // Asked at frame 7 with late 0, a reply is due at frame 8; with late 2, at frame 10. Negative
    // values count as 0.
    const std::uint64_t due = frame_ + 1 + static_cast<std::uint64_t>(std::max(late, 0));
    queue_.push_back({due, order_++, std::move(deliver), std::move(answer), ok, twice});
}

void ReplyQueue::pump() {
    ++frame_;
    if (queue_.empty()) return;
    // The replies due leave the queue before any is delivered: replies may ask again,
    // and those go to the queue for a later pump.
    std::vector<Pending> due = std::move(due_);
    due.clear();
    // Entries that still wait slide down to slot kept in their old order; the test against i
    // avoids moving an entry onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        if (queue_[i].due <= frame_)
            due.push_back(std::move(queue_[i]));
        else if (kept++ != i)
            queue_[kept - 1] = std::move(queue_[i]);
    }
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(kept), queue_.end());
    if (reverse_) std::reverse(due.begin(), due.end());
    for (Pending& p : due) {
        if (p.deliver) p.deliver();
        if (!p.answer) continue;
        p.answer(p.ok);
        if (p.twice) p.answer(p.ok);
    }
    due.clear();
    due_ = std::move(due);
}

}  // namespace tolvane
