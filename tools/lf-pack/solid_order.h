#pragma once
// The order in which a solid build packs its files: alike content next to alike, so that each
// file finds its matches in the window its predecessors left. Files are grouped by the kind
// their name ends in (".tga", ".bin", ...), names without one last, and keep archive-name
// order within a kind. The player looks files up by name, so the order changes nothing for it.
#include "content_folder.h"

#include <vector>

void orderForSolid(std::vector<ContentFile>& files);
