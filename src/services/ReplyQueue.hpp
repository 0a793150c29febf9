#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tolvane {

// The replies a services client owes the game, handed over from pump() on the game's
// thread: each on the pump after its request, in the order asked, unless a fault set
// for tests says otherwise. A reply that asks again is answered on a later pump.
class ReplyQueue {
public:
    // The kinds of request a fault can be set for.
    enum class Request { SignIn, Open, Read, Commit, Report, Unlock, LoadScore };
    enum class Fault {
        Fail,   // answered, unsuccessfully, with nothing done
        Late,   // answered `frames` pumps later instead of on the next
        Twice,  // carried out once, answered two times
        Never,  // lost: nothing done, no answer
    };

    // Runs work (false: it failed) at once, as a real client sends its request at
    // once, and answer(ok) when the reply falls due, as the next fault set for the
    // request says. The work is only called here, never kept, so it may hold
    // references to the caller's arguments. An empty answer is simply not given.
    template <class Work>
    void schedule(Request request, Work&& work, std::function<void(bool ok)> answer) {
        Fault fault = Fault::Late;
        int late = 0;
        if (!faults_.empty()) takeFault(request, fault, late);
        if (fault == Fault::Never) return;
        // Only the reply waits: a write asked on the last frame before the program ends
        // is then kept.
        const bool ok = fault != Fault::Fail && work();
        add(late, {}, std::move(answer), ok, fault == Fault::Twice);
    }
    // An answer known without asking anyone, due on the next pump; no fault touches it.
    void post(std::function<void()> deliver) { add(0, std::move(deliver), {}, false, false); }
    // Delivers the replies that are due.
    void pump();
    std::size_t size() const { return queue_.size(); }

    // What happens to the next request of one kind.
    void inject(Request request, Fault fault, int frames = 0) { faults_.emplace(request, std::pair{fault, frames}); }
    // Back to answering every request once, in order, on the next pump.
    void clearFaults() {
        faults_.clear();
        reverse_ = false;
    }
    // Replies due on the same pump arrive newest first.
    void setReverseOrder(bool on) { reverse_ = on; }

private:
    // A posted delivery, or a scheduled request's answer with its result.
    struct Pending {
        std::uint64_t due;
        std::uint64_t order;
        std::function<void()> deliver;
        std::function<void(bool)> answer;
        bool ok, twice;
    };
    void takeFault(Request request, Fault& fault, int& late);
    void add(int late, std::function<void()> deliver, std::function<void(bool)> answer, bool ok, bool twice);

    // In the order asked (order rises along it), so the replies due are in order too.
    std::vector<Pending> queue_;
    std::vector<Pending> due_;  // kept for its room: replies fall due on most pumps
    std::uint64_t frame_ = 0, order_ = 0;
    std::multimap<Request, std::pair<Fault, int>> faults_;
    bool reverse_ = false;
};

}  // namespace tolvane
