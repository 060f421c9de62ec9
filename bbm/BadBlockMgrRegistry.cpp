// The registry: the schemes' query functions in registration order, and the
// construction of the scheme "Bad block handling type" selects.
#include "BadBlockMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "ModuleNames.h"
#include "ose.h"

namespace {

const char kFile[] = "..\\BadBlockMgr";

[[noreturn]] void HostError(FlashProgAPI* api, u32 code, u16 line, const char* message) {
    api->ExceptionThrow(code, line, kFile, message);
    std::abort();  // the host's exception does not return
}

// A query's answer slot: the address of a variable of the answer's own type.
template <class T>
void** AnswerSlot(T* slot) {
    return static_cast<void**>(static_cast<void*>(slot));
}
template <class T>
T* SlotAs(void** answer) {
    return static_cast<T*>(static_cast<void*>(answer));
}

}  // namespace

BBQ_FUNC BadBlockMgr::BBQ_Ptrs[BadBlockMgr::kRegistrySize];
int BadBlockMgr::iNumBBQEntries = 0;

int BadBlockMgr::AddBBScheme(BBQ_FUNC query) {
    if (iNumBBQEntries < int(kRegistrySize)) {
        BBQ_Ptrs[iNumBBQEntries++] = query;
        return iNumBBQEntries;
    }
    dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
}

bool BadBlockMgr::AnswerSchemeQuery(BB_SUPPORT_QUERY_E question, void** answer, const char* name, u32 id,
                                    const char* fileName, BB_SCHEME_CTOR ctor) {
    switch (question) {
        case BB_QUERY_NAME: *SlotAs<const char*>(answer) = name; return true;
        case BB_QUERY_UNIQUE_ID: *SlotAs<u32>(answer) = id; return true;
        case BB_QUERY_FILE_NAME: *SlotAs<const char*>(answer) = fileName; return true;
        case BB_QUERY_CONSTRUCTOR: *SlotAs<BB_SCHEME_CTOR>(answer) = ctor; return true;
    }
    return false;
}

int BadBlockMgr::GetAllBBSchemes() {
    std::vector<char> buffer(2048, '\0');
    char* text = buffer.data();
    std::snprintf(text, buffer.size(), "Registered Bad Blocking schemes are:\n");
    for (int i = 0; i < iNumBBQEntries; ++i) {
        BBQ_FUNC query = BBQ_Ptrs[i];
        if (!query) ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: fpQuery!=NULL");
        const char* name = nullptr;
        u32 id = 0;
        const char* fileName = nullptr;
        BB_SCHEME_CTOR ctor = nullptr;
        bool answered = query(BB_QUERY_NAME, AnswerSlot(&name)) &&
                        query(BB_QUERY_UNIQUE_ID, AnswerSlot(&id)) &&
                        query(BB_QUERY_FILE_NAME, AnswerSlot(&fileName)) &&
                        query(BB_QUERY_CONSTRUCTOR, AnswerSlot(&ctor));
        char line[256];
        if (answered)
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", name ? name : "", id,
                          fileName ? fileName : "");
        else
            std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
        // Flushed at 1,024 characters, the 2,048-byte text always has room for a line.
        const size_t used = std::strlen(text);
        std::snprintf(text + used, buffer.size() - used, "%s", line);
        if (std::strlen(text) >= 1024) {
            dbgprintf("%s", text);
            text[0] = '\0';
        }
    }
    if (text[0]) dbgprintf("%s", text);
    return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* settingName) {
    FlashProgAPI* api = params->api_p;
    char name[100];
    std::snprintf(name, sizeof name, "%s", settingName ? settingName : "Bad block handling type");

    u32 id = 0;
    if (!api->SpecialFeatureGet(name, &id)) {
        char message[160];
        std::snprintf(message, sizeof message, "Missing parameter: %s", name);
        HostError(api, 553, __LINE__, message);
    }

    BBQ_FUNC scheme = nullptr;
    for (int i = 0; i < iNumBBQEntries && !scheme; ++i) {
        u32 entryId = 0;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BB_QUERY_UNIQUE_ID, AnswerSlot(&entryId)) && entryId == id)
            scheme = BBQ_Ptrs[i];
    }
    if (!scheme) {
        char unsupported[128], message[160];
        std::snprintf(unsupported, sizeof unsupported, "Unsupported %s", name);
        std::snprintf(message, sizeof message, "%s ID=0x%2X", unsupported, id);
        HostError(api, 553, __LINE__, message);
    }

    const char* schemeName = nullptr;
    if (!scheme(BB_QUERY_NAME, AnswerSlot(&schemeName)) || !schemeName)
        HostError(api, 553, __LINE__, "Error querying BadBlocking Scheme");
    std::string line = std::string("Bad blocking scheme = ") + schemeName;
    api->EventLogPost(line.c_str());

    BB_SCHEME_CTOR ctor = nullptr;
    if (scheme(BB_QUERY_CONSTRUCTOR, AnswerSlot(&ctor)) && ctor) return ctor(params);
    HostError(api, 553, __LINE__, "Error constructing BadBlocking Scheme");
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQ_FUNC* out) {
    *out = nullptr;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        u32 entryId = 0;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BB_QUERY_UNIQUE_ID, AnswerSlot(&entryId)) &&
            entryId == u32(id)) {
            *out = BBQ_Ptrs[i];
            return true;
        }
    }
    return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQ_FUNC query, const char** name) {
    *name = nullptr;
    return query && query(BB_QUERY_NAME, AnswerSlot(name)) && *name;
}

bool BadBlockMgr::BBSchemeContruct(BBQ_FUNC query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
    BB_SCHEME_CTOR ctor = nullptr;
    if (!query || !query(BB_QUERY_CONSTRUCTOR, AnswerSlot(&ctor)) || !ctor) return false;
    *out = ctor(params);
    return true;
}
