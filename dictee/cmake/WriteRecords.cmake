# cmake -DVAD=<file> -DSPEECH=<file> -DTEMPLATE=<records.cpp.in> -DOUTPUT=<records.cpp> -P WriteRecords.cmake
# Writes the engine's model records (digest and size) for the given model files.
file(SHA256 ${VAD} VAD_SHA256)
file(SHA256 ${SPEECH} SPEECH_SHA256)
file(SIZE ${VAD} VAD_OCTETS)
file(SIZE ${SPEECH} SPEECH_OCTETS)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
