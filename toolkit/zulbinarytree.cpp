#include "toolkit/zulbinarytree.h"
