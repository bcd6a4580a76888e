// Another program on the working folder's database that takes running numbers without a pause
// until the test stops it: the writer that start-ups and saves have to wait out.
#pragma once

#include <cstdint>

#include "dbmod_fixture.h"
#include "tests/support/programs.h"

namespace apptest {

class TNumberingWriter {
public:
    TNumberingWriter()
        : FProgram([this] {
              FWriting.CloseRead();
              FStop.CloseWrite();
              FakeServices services;
              app::TDBMod m(&services);
              m.DataModuleCreate();
              for (int i = 0; i == 0 || !FStop.Closed(); ++i) {
                  m.NextNumber(app::jEvents, 1);
                  if (i == 0) FWriting.Put(1);
              }
              return true;
          }) {
        FWriting.CloseWrite();
        FStop.CloseRead();
    }
    // Waits until the writer has taken its first number.
    bool Started() {
        int32_t first = 0;
        return FWriting.Get(first);
    }
    // Stops the writer and waits for it; true when it ended well.
    bool Stop() {
        FStop.CloseWrite();
        return FProgram.Wait();
    }

private:
    TPipe FWriting, FStop;
    TProgram FProgram;
};

}  // namespace apptest
