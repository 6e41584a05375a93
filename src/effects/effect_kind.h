#pragma once
// What the effect kinds share around their drawing: the registration of a kind whose factory
// only constructs it from the Animate command's parameters, and the one state-block cache
// that all objects of a drawing class share.
#include "services/state_block_cache.h"
#include "timeline/effect_registry.h"

#include <memory>
#include <string_view>

// The factory of a kind that never declines, registered under its type name from a static
// object beside the kind:
//     const RegisteredKind<Fade> kind{"Fade"};
template <class Kind>
class RegisteredKind final : public EffectFactory {
public:
    explicit RegisteredKind(std::string_view typeName) : registration(typeName, *this) {}

    std::unique_ptr<Effect> create(const CommandArguments& parameters) const override
    {
        return std::make_unique<Kind>(parameters);
    }

private:
    EffectKindRegistration registration;
};

// A state-block cache with one program-wide instance, made on first use; the drawing class
// derives its cache as `class FadeStates final : public SharedStates<FadeStates>` and
// records its blocks in record().
template <class Cache>
class SharedStates : public StateBlockCache {
public:
    static Cache& instance()
    {
        static Cache states;
        return states;
    }
};
