// Reading numbers out of fixed-width texts by position.
#include "store/digits.h"

namespace store {

int digitsAt(const QString &text, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const int d = text.at(i).unicode() - '0';
        if (d < 0 || d > 9)
            return -1;
        n = n * 10 + d;
    }
    return n;
}

} // namespace store
