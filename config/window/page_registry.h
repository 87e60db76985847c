#pragma once
// The settings pages the main window shows, in the order it creates them.
// Adding a page is one entry in the table of page_registry.cpp: its form
// name, its page tree node, how to create it, and whether its field rows are
// read and written.
#include <vector>

#include "config/session/page_info.h"

// Every page of the program, in creation order.
const std::vector<TPageInfo>& PageTable();

// StateIndex of the page tree's nodes, top to bottom; the tree holds a node
// only for the pages of the table.
inline constexpr int kTreeOrder[] = {0, 1, 7, 2, 3, 4, 5, 6};
// The node that a new-line panel removes (the Touch Memory keys page).
inline constexpr int kKeysStateIndex = 6;
