// The window a journal frame stands in, apart from the frame: the main window implements it without
// taking in the grid and the editors the frames are built from.
#pragma once

namespace db {
class TDataSet;
}

namespace app {

// The window a frame stands in: it shows the journal's record count.
class IJournalHost {
public:
    virtual ~IJournalHost() = default;
    virtual void ShowRecordCount(db::TDataSet* Query) = 0;
};

}  // namespace app
