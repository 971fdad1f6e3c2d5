// A node of a doubly linked list. The destructor does not unlink: a node is
// taken out of its list before it is destroyed.
#pragma once

#include "KObject.h"

class KListNode : public KObject {
public:
    KListNode();
    ~KListNode() override;

    KListNode *next;
    KListNode *prev;
};
