/*
 * Appends each sink call to a list for its kind, all under one mutex, and hands a test copies of
 * those lists through the const getters. Calls of one kind keep their arrival order, but nothing
 * records the order between kinds, such as a value against a finished block. The lists only grow,
 * so a test that wants the effect of a later step has to compare with what was there before it.
 */
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "layers/MonitorViewSink.h"

// A monitor view sink that keeps every call, for tests of the monitor layer; thread-safe.
class RecordingMonitorSink : public MonitorViewSink {
public:
    struct StateBit {
        int groupId;
        int row;
        bool ticked;
    };
    struct Value {
        int groupId;
        int row;
        uint16_t value;
    };

    void ShowStateBit(int groupId, int stateRow, bool ticked) override {
        std::lock_guard guard(lock);
        stateBits.push_back({groupId, stateRow, ticked});
    }
    void ShowValue(int groupId, int valueRow, uint16_t value) override {
        std::lock_guard guard(lock);
        values.push_back({groupId, valueRow, value});
    }
    void SamplingBlockDone(int block) override {
        std::lock_guard guard(lock);
        blocks.push_back(block);
    }
    void SamplingFinished(const SamplingSamples& samples) override {
        // The hook runs before the lock is taken, so it may call the getters without deadlocking
        // on this non-recursive mutex. Finished() does not hold these samples yet at that moment.
        if (onFinished) onFinished();
        std::lock_guard guard(lock);
        finished.push_back(samples);
    }
    void SamplingEnded() override {
        std::lock_guard guard(lock);
        ++ended;
    }

    // Runs on the layer's thread when the samples are handed over (to look at what it sees then).
    std::function<void()> onFinished;

    std::vector<StateBit> StateBits() const {
        std::lock_guard guard(lock);
        return stateBits;
    }
    std::vector<Value> Values() const {
        std::lock_guard guard(lock);
        return values;
    }
    std::vector<int> Blocks() const {
        std::lock_guard guard(lock);
        return blocks;
    }
    std::vector<SamplingSamples> Finished() const {
        std::lock_guard guard(lock);
        return finished;
    }
    int Ended() const {
        std::lock_guard guard(lock);
        return ended;
    }

private:
    mutable std::mutex lock;
    std::vector<StateBit> stateBits;
    std::vector<Value> values;
    std::vector<int> blocks;
    std::vector<SamplingSamples> finished;
    int ended = 0;
};
