#include "toolkit/zultools.h"
