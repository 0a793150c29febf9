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
    // request says.
    void schedule(Request request, const std::function<bool()>& work, std::function<void(bool ok)> answer);
    // An answer known without asking anyone, due on the next pump; no fault touches it.
    void post(std::function<void()> deliver) { add(0, std::move(deliver)); }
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
    struct Pending {
        std::uint64_t due;
        std::uint64_t order;
        std::function<void()> deliver;
    };
    void add(int late, std::function<void()> deliver);

    std::vector<Pending> queue_;
    std::uint64_t frame_ = 0, order_ = 0;
    std::multimap<Request, std::pair<Fault, int>> faults_;
    bool reverse_ = false;
};

}  // namespace tolvane
