#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Which station icons have heard from their drive. Each icon registers its online word under its
// station address; the net layer marks every icon of an answering station online from its own
// thread, the bus view's polling clears the word on the window thread. The word is atomic, so no
// widget is touched off the window thread; an icon that must react at once to being marked gives a
// hook, which runs on the marking thread while the icon is still registered (it may only post).
class StationPresence {
public:
    using OnlineWord = std::shared_ptr<std::atomic<int32_t>>;

    void Add(const void* icon, int32_t address, OnlineWord word, std::function<void()> onMarked = {});
    void SetAddress(const void* icon, int32_t address);
    // After Remove returns, no hook of that icon runs or will run.
    void Remove(const void* icon);

    // Sets the word of every icon with the address to 1; returns how many icons that were.
    int MarkOnline(int32_t address);

private:
    struct Entry {
        const void* icon;
        int32_t address;
        OnlineWord word;
        std::function<void()> onMarked;
    };
    std::mutex lock;
    std::vector<Entry> entries;
};
