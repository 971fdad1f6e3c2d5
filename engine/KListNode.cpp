// A list node starts unlinked.
#include "KListNode.h"

KListNode::KListNode() : next(nullptr), prev(nullptr) {}

KListNode::~KListNode() {}
