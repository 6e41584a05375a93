#pragma once
// The checks of "demo_script.bin", decoded with the player's own record code: every Animate
// record names an effect kind the player knows, and each of its parameters that the effect
// catalogue marks as naming something names what is there: a picture of the texture list (or
// a render target "<Target N>" the show creates), a scene of the scene list, a file of the
// folder, a render target of targets.bin; a controller parameter has its keys in time order
// and fits its record kind; an integer parameter lies in its declared range. What a Scene's
// camera, a Scroll's text file and a DeformTarget's grid come to is checked with the
// parameters read as those effects read them.
#include "content_findings.h"
#include "description_check.h"
#include "show_content.h"

// `sources` are the folder's source files; the timeline text among them names records by line.
void checkTimeline(const ShowContent& content, const ShowLists& lists, const std::vector<ContentFile>& sources,
                   Findings& findings);
