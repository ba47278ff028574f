// A stop asked of the running batch from outside it: "Interrompre", a signal that ends the session, the
// display gone. The program owns the one such object; whoever shows a batch's progress reads it at each
// report, so phase one stops before its next entry whatever asked. Set from signal handlers too, so every
// call is lock-free and allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>

namespace kalvisto {

class StopRequest {
public:
    // Why the stop was asked, in the order of what the program must do once the batch is over: nothing (no
    // stop, or "Interrompre", which stops that one batch), end as a session ends, end as a lost display ends
    // it.
    enum class Why : std::uint8_t { None, Interrompre, SessionEnds, DisplayLost };

    // While a batch runs (see Running), asks it to stop; returns whether one was running to take it. Outside
    // a batch nothing is asked: a signal then ends the program at once.
    bool requestWhileRunning(Why why) noexcept
    {
        if (running_.load() == 0)
            return false;
        request(why);
        return true;
    }

    // Asks for the stop whether a batch runs or not: the one that runs, if any, stops, and the program ends
    // once it is back from the handler that ran it. A graver reason is never replaced by a lighter one.
    void request(Why why) noexcept
    {
        auto now = why_.load();
        while (now < why && !why_.compare_exchange_weak(now, why)) { }
    }

    [[nodiscard]] bool requested() const noexcept { return why_.load() != Why::None; }
    [[nodiscard]] Why why() const noexcept { return why_.load(); }
    // Whether the program must end once the batch that runs now is back.
    [[nodiscard]] bool endsProgram() const noexcept { return why_.load() > Why::Interrompre; }
    [[nodiscard]] bool batchRunning() const noexcept { return running_.load() != 0; }

    // Marks a batch as running for as long as it lives. "Interrompre" is over with its batch; the other
    // reasons stay, for the program's end.
    class Running {
    public:
        explicit Running(StopRequest& stop) noexcept
            : stop_(stop)
        {
            ++stop_.running_;
        }
        ~Running()
        {
            --stop_.running_;
            auto asked = Why::Interrompre;
            (void)stop_.why_.compare_exchange_strong(asked, Why::None);
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        StopRequest& stop_;
    };

private:
    std::atomic<Why> why_ { Why::None };
    std::atomic<int> running_ { 0 };
    static_assert(std::atomic<Why>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

} // namespace kalvisto
