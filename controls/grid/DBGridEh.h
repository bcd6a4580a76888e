// The data-aware grid: a base grid whose rows show the records of a data source's dataset and
// whose columns are items of a column collection, each binding one field by name. Columns carry
// defaultable properties (unassigned, they follow the grid, the grid's column defaults or the
// field), a title with a sort marker, and filter-row settings. The grid reaches its dataset
// through one data link that holds the field map and the pending edit text, and keeps the
// selected records in a sorted bookmark list.
//
// Layout, painting, keyboard, mouse, selection, the grid style and center, footers and the
// column drop-downs build on this model; their hooks are the virtual operations below.
//
// The parts stand in their own headers, for a unit that needs only one of them: the options and
// enumerations, the columns, the data link and the grid class. This header takes them all in.
#pragma once

#include "controls/grid/DBGridEh_Columns.h"
#include "controls/grid/DBGridEh_DataLink.h"
#include "controls/grid/DBGridEh_Grid.h"
#include "controls/grid/DBGridEh_Options.h"
