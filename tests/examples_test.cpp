// Every example composition file is the library's material: its density, and what attmix makes
// of it at 100 keV and 1 MeV is the library's mu by the same (linear) interpolation.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "data_rows.h"
#include <att/materials/material.h>
#include "run_program.h"

namespace {

TEST(Examples, EachFileIsItsLibraryMaterial)
{
    att::Lookup linear;
    linear.interpolation = att::Interpolation::kLinear;
    int materials = 0;
    for (const std::string &key : DataRows(DATA_DIR "/example-materials.tsv")) {
        SCOPED_TRACE(key);
        const att::Material *material = att::FindNamedMaterial(key);
        ASSERT_NE(material, nullptr);
        const std::string path = EXAMPLES_DIR "/" + key + ".txt";
        EXPECT_EQ(std::stod(ReadFile(path)), *material->density());
        const RunResult r = RunProgram(ATTMIX_PATH, {path}, "100\n1000\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream out(r.out);
        for (double energy : {100.0, 1000.0}) {
            double e = 0, mu = 0;
            ASSERT_TRUE(out >> e >> mu);
            EXPECT_EQ(e, energy);
            const double expected = *material->density() * material->MuRho(energy, linear);
            EXPECT_NEAR(mu, expected, 5e-7 + 1e-12 * expected) << "at " << energy << " keV";
        }
        ++materials;
    }
    EXPECT_EQ(materials, 17);
}

}  // namespace
