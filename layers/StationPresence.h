#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Which station icons have heard from their drive. Each icon registers its online word under its
// station address; the net layer marks every icon of an answering station online from its own
// thread, the bus view's polling clears the word on the window thread when a check went unanswered.
// The word is atomic, so no widget is touched off the window thread; an icon that must react at once
// to being marked gives a hook, which runs on the marking thread while the icon is still registered
// (it may only post).
//
// Marks count only while the link is open: Close (the link has closed) takes every icon offline and
// refuses marks until Open, so an answer still on its way when the link closed never shows a station
// online afterwards.
class StationPresence {
public:
    using OnlineWord = std::shared_ptr<std::atomic<int32_t>>;

    void Add(const void* icon, int32_t address, OnlineWord word, std::function<void()> onMarked = {});
    void SetAddress(const void* icon, int32_t address);
    // After Remove returns, no hook of that icon runs or will run.
    void Remove(const void* icon);

    // Sets the word of every icon with the address to 1 and counts the answer for it; returns how many
    // icons that were (none while closed).
    int MarkOnline(int32_t address);
    // How many answers have marked the icon since it was registered: the polling compares the count
    // before and after a check to tell whether the station answered it.
    uint32_t Answers(const void* icon) const;

    // Marks count from now on. A new table is open.
    void Open();
    // Sets every word to 0; until Open, MarkOnline marks nothing. After Close returns no hook runs.
    void Close();
    bool IsOpen() const;

private:
    struct Entry {
        const void* icon;
        int32_t address;
        OnlineWord word;
        std::function<void()> onMarked;
        uint32_t answers = 0;
    };
    mutable std::mutex lock;
    std::vector<Entry> entries;
    bool open = true;
};
