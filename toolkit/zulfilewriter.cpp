#include "toolkit/zulfilewriter.h"
