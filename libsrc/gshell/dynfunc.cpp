/*
 * Looks up library functions at run time and remembers the outcome. Find loads the module and
 * fetches the procedure once, GetFunc and FindFunc hand out the address on top of it, and
 * LoadDirectDraw and LoadWinG report availability.
 */
#include "dynfunc.h"

#include "wsshared.h"

cDynFunc DynDirectDrawCreate("ddraw.dll", "DirectDrawCreate");
cDynFunc DynWinGCreateBitmap("wing32.dll", "WinGCreateBitmap");
cDynFunc DynWinGCreateDC("wing32.dll", "WinGCreateDC");
cDynFunc DynWinGSetDIBColorTable("wing32.dll", "WinGSetDIBColorTable");
cDynFunc DynWinGStretchBlt("wing32.dll", "WinGStretchBlt");

cDynFunc::cDynFunc(const char* library, const char* function, void* fallback)
    : m_pFallback(fallback), m_pszLibrary(library), m_pszFunction(function) {}

cDynFunc::~cDynFunc() { Reset(); }

void cDynFunc::Reset() {
  if (m_hModule) plat_free_module(m_hModule);
  m_hModule = nullptr;
  m_pFunc = nullptr;
  m_bTried = 0;
}

// m_bTried is set before the load, so a failure is cached too and the search is not repeated until
// Reset. A fallback fills m_pFunc but still yields 0, on later calls through the final comparison.
int cDynFunc::Find() {
  if (!m_bTried) {
    m_bTried = 1;
    m_hModule = plat_load_module(m_pszLibrary);
    if (LoadedDLL(m_hModule)) m_pFunc = plat_get_proc(m_hModule, m_pszFunction);
    if (!m_pFunc && m_pFallback) {
      m_pFunc = m_pFallback;
      return 0;  // usable, but not the real one
    }
  }
  return m_pFunc != nullptr && m_pFunc != m_pFallback;
}

void* cDynFunc::FindFunc() {
  if (!Find()) _CriticalStr("Dynamic function not found", "dynfunc.cpp", 47);
  return m_pFunc;
}

// Once a lookup has been tried this returns the cached address, even a null one, without
// reporting.
void* cDynFunc::GetFunc() { return m_bTried ? m_pFunc : FindFunc(); }

int LoadDirectDraw() { return DynDirectDrawCreate.Find(); }

int LoadWinG() {
  cDynFunc* funcs[] = {&DynWinGCreateBitmap, &DynWinGCreateDC, &DynWinGSetDIBColorTable, &DynWinGStretchBlt};
  for (cDynFunc* f : funcs)
    if (!f->Find()) return 0;
  return 1;
}

int LoadedDLL(PlatModuleHandle module) { return module != nullptr; }

void DynFuncResetAll() {
  DynDirectDrawCreate.Reset();
  DynWinGCreateBitmap.Reset();
  DynWinGCreateDC.Reset();
  DynWinGSetDIBColorTable.Reset();
  DynWinGStretchBlt.Reset();
}
