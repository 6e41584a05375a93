#pragma once
// Lazily recorded Direct3D state blocks. A drawing class derives a cache from
// StateBlockCache, records its state groups in record() and applies them by index; nothing is
// recorded before the first apply, so caches may be static objects made before the device.
// Recorded blocks belong to the device: every live cache sits in the StateBlockRegistry, and
// the device-restore path deletes all their blocks before Reset. The next apply records again.
#include "platform/win32/win32_types.h"

#include <list>
#include <vector>

// Move-only owner of one device state block token.
class StateBlockHandle {
public:
    static constexpr DWORD none = 0xFFFFFFFF;

    StateBlockHandle() = default;
    StateBlockHandle(StateBlockHandle&& other) noexcept;
    StateBlockHandle& operator=(StateBlockHandle&& other) noexcept;
    StateBlockHandle(const StateBlockHandle&) = delete;
    StateBlockHandle& operator=(const StateBlockHandle&) = delete;
    ~StateBlockHandle();

    DWORD handle = none;
    bool valid = false;

private:
    void deleteBlock();
};

class StateBlockCache {
public:
    StateBlockCache();
    StateBlockCache(const StateBlockCache&) = delete;
    StateBlockCache& operator=(const StateBlockCache&) = delete;

    // Records the blocks on first use (and after a release), then applies block i. The index
    // is the caller's own: only the indices its record() creates are valid.
    void apply(std::size_t i);
    // Deletes every valid block; the cache is empty again.
    void releaseBlocks();
    std::size_t blockCount() const { return blocks.size(); }

protected:
    // Deliberately not virtual: caches are concrete statics, never deleted through the base.
    ~StateBlockCache();

    // Records every block in order: beginBlock(), device state calls, endBlock().
    virtual void record() = 0;
    void beginBlock();
    void endBlock();

private:
    std::vector<StateBlockHandle> blocks;
};

// Every live cache, in construction order. Constructed on first use.
class StateBlockRegistry {
public:
    static StateBlockRegistry& instance();
    ~StateBlockRegistry();

    void add(StateBlockCache* cache);
    // Removes the first entry that points at the cache.
    void remove(StateBlockCache* cache);
    // releaseBlocks() on every registered cache, in list order.
    void releaseAll();
    std::size_t size() const { return caches.size(); }

private:
    StateBlockRegistry() = default;
    std::list<StateBlockCache*> caches;
};
