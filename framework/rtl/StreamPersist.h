// The interface of an object whose contents can be saved to a stream and loaded back from one.
#pragma once

namespace rtl {

class TStream;

class IStreamPersist {
public:
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;

protected:
    ~IStreamPersist() = default;
};

}  // namespace rtl
