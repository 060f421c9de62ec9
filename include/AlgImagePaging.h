// The image-window side of an algorithm object: the host reaches Program,
// Verify and Read with an image window, and the feature query, through this
// part of the object.
#pragma once

#include "AlgorithmTypes.h"
#include "ImagePageInfo.h"

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() {}
    // Host operations; each answers an operation result (0 pass).
    virtual int Program(ImagePageInfo& window) = 0;
    virtual int Verify(ImagePageInfo& window) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& window) = 0;
    // Feature query: stores null in *out when out is given; true for
    // ALG_QUERY_IMAGE_PAGING, false for every other query.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out);
};

inline bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out) *out = nullptr;
    return query == AlgorithmTypes::ALG_QUERY_IMAGE_PAGING;
}
