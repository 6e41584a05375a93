#pragma once
// Reference counting shared by every object this layer hands out. An object starts with one
// reference for its creator; the last Release destroys it. Objects that live inside a
// container (texture levels, cube faces) forward their counting to the container, as the
// interface requires: holding a level keeps its texture alive.
#include "platform/d3d8/d3d8_interfaces.h"

namespace d3d8 {

template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override
    {
        if (container_)
            return container_->AddRef();
        return ++references_;
    }

    ULONG Release() override
    {
        if (container_)
            return container_->Release();
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    explicit RefCounted(IUnknown* container) : container_(container) {}
    ULONG references() const { return references_; }

private:
    IUnknown* container_ = nullptr;
    ULONG references_ = 1;
};

}  // namespace d3d8
