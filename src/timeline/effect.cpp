/*
 * Empty defaults for Effect's optional virtuals; kinds override only what they need.
 */
#include "timeline/effect.h"

Effect::~Effect() = default;

void Effect::onEvent(std::int32_t, std::int32_t)
{
}

void Effect::release()
{
}
