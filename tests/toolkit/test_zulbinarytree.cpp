#include "toolkit/zulbinarytree.h"
#include <gtest/gtest.h>
