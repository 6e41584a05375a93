#pragma once
// The checks of "demo_script.bin", decoded with the player's own record code: every Animate
// record names an effect kind the player knows, and each of its parameters that the effect
// catalogue marks as naming something names what is there: a picture of the texture list (or
// a render target "<Target N>"), a scene of the scene list, a file of the folder; a controller
// parameter has its keys in time order.
#include "content_findings.h"
#include "description_check.h"
#include "show_content.h"

void checkTimeline(const ShowContent& content, const ShowLists& lists, Findings& findings);
