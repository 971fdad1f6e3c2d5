// Root of the engine's object model.
#pragma once

class KObject {
public:
    virtual ~KObject();
};
