// Shared enumerations of the algorithm framework.
#pragma once

class AlgorithmTypes {
public:
    enum ALGO_TYPE_E {
        ALGO_TYPE_VTALGORITHM = 1,
        ALGO_TYPE_FLASHALG = 2,
        ALGO_TYPE_3 = 3,
        ALGO_TYPE_4 = 4,
        ALGO_TYPE_STDNAND = 5,
        ALGO_TYPE_6 = 6,
        ALGO_TYPE_8 = 8,
        ALGO_TYPE_9 = 9,
    };

    // Operation code of every socket-fail report.
    enum DEV_OP_E {
        IDCHECK = 0,
        BLANKCHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        VERIFY = 5,
        READ = 6,
        BBCHECK = 7,
        NONE = 23,
    };

    enum ALG_SUPPORT_QUERY_E {
        ALG_QUERY_IMAGE_PAGING = 0,
        ALG_QUERY_KINETRA = 2,
    };

    enum OSC_FREQ_E {
        OSC_FREQ_NONE = 0,
    };
};

// Kind of host interface an algorithm expects.
enum PROG_API_TYPE_E {
    PROG_API_DEFAULT = 1,
    PROG_API_FLASH = 2,
};
