#pragma once

// Base through which an importer owns its post processor.
class WriterEntities {
public:
    virtual ~WriterEntities() = default;
};
