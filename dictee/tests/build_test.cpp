// The speech library as built for the engine: the CPU features that its kernels were compiled for,
// as it reports them itself. Portable x86-64 (AVX2/FMA/F16C), no AVX-512 (not on every machine
// that runs the engine), OpenMP threads, none of the tinyBLAS kernels (slower here for this model).
#include <gtest/gtest.h>
#include <whisper.h>

#include <string>

TEST(SpeechLibraryBuild, KernelsForThePortableFeatureSet) {
  const std::string info = whisper_print_system_info();
  for (const char* feature : {"AVX = 1", "AVX2 = 1", "FMA = 1", "F16C = 1", "BMI2 = 1", "OPENMP = 1"}) {
    EXPECT_NE(info.find(std::string("| ") + feature + " |"), std::string::npos) << feature << " in " << info;
  }
  for (const char* absent : {"AVX512", "LLAMAFILE"}) {
    EXPECT_EQ(info.find(absent), std::string::npos) << absent << " in " << info;
  }
}
