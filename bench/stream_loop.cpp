// The streaming of attform without its physics: the same reader and writer, each energy written
// back as its own result. attform's time over this loop's is the cost of the physics.

#include "energy_io.h"

int main()
{
    Input in;
    OpenInput(&in, 0);
    double energy;
    while (ReadNumber(&in, &energy))
        WriteResult(energy, energy);
    FlushResults();
    CloseInput(&in);
    return 0;
}
