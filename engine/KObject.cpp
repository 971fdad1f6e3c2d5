// Root of the engine's object model: nothing but the virtual destructor.
#include "KObject.h"

KObject::~KObject() {}
