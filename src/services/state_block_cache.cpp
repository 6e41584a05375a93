/*
 * Implements the move-only state block token, the lazily recorded caches, and the registry that
 * lets the device-restore path release every cache at once. A cache joins the registry when it is
 * constructed and leaves when it is destroyed. record() appends handles through beginBlock and
 * endBlock. Clearing the vector runs each handle's destructor, which deletes its device block.
 */
#include "services/state_block_cache.h"

#include "platform/d3d8/d3d8.h"
#include "services/error_log.h"
#include "services/singletons.h"

#include <algorithm>

StateBlockHandle::StateBlockHandle(StateBlockHandle&& other) noexcept
    : handle(other.handle), valid(other.valid)
{
    // The source is left empty so its destructor deletes nothing, and the block keeps a single
    // owner.
    other.handle = none;
    other.valid = false;
}

StateBlockHandle& StateBlockHandle::operator=(StateBlockHandle&& other) noexcept
{
    if (this != &other) {
        // The block held before is deleted first, so overwriting a handle does not leak its token.
        deleteBlock();
        handle = other.handle;
        valid = other.valid;
        other.handle = none;
        other.valid = false;
    }
    return *this;
}

StateBlockHandle::~StateBlockHandle()
{
    deleteBlock();
}

void StateBlockHandle::deleteBlock()
{
    // DeleteStateBlock's result is not looked at.
    if (valid && d3dDevice)
        d3dDevice->DeleteStateBlock(handle);
    handle = none;
    valid = false;
}

StateBlockCache::StateBlockCache()
{
    StateBlockRegistry::instance().add(this);
}

StateBlockCache::~StateBlockCache()
{
    StateBlockRegistry::instance().remove(this);
}

void StateBlockCache::apply(std::size_t i)
{
    // An empty vector means the cache was never recorded or has been released since, so record()
    // refills it before the index is used.
    if (blocks.empty())
        record();
    d3dDevice->ApplyStateBlock(blocks[i].handle);
}

void StateBlockCache::releaseBlocks()
{
    blocks.clear();
}

void StateBlockCache::beginBlock()
{
    blocks.emplace_back();
    d3dDevice->BeginStateBlock();
}

void StateBlockCache::endBlock()
{
    StateBlockHandle& block = blocks.back();
    DWORD token = StateBlockHandle::none;
    const HRESULT hr = d3dDevice->EndStateBlock(&token);
    // On failure the entry appended by beginBlock stays invalid, so its destructor deletes
    // nothing.
    if (failedResult(hr, "EndStateBlock"))
        return;
    block.handle = token;
    block.valid = true;
}

StateBlockRegistry& StateBlockRegistry::instance()
{
    static StateBlockRegistry registry;
    return registry;
}

StateBlockRegistry::~StateBlockRegistry()
{
    releaseAll();
}

void StateBlockRegistry::add(StateBlockCache* cache)
{
    caches.push_back(cache);
}

void StateBlockRegistry::remove(StateBlockCache* cache)
{
    const auto entry = std::find(caches.begin(), caches.end(), cache);
    if (entry != caches.end())
        caches.erase(entry);
}

void StateBlockRegistry::releaseAll()
{
    for (StateBlockCache* cache : caches)
        cache->releaseBlocks();
}
