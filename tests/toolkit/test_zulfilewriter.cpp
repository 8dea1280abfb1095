#include "toolkit/zulfilewriter.h"
#include <gtest/gtest.h>
