#!/usr/bin/env python3
"""Writes a C++ header with one stub class per named WebView2 interface.

Each class `Stummel<Name>` derives from the interface and answers every method
of it and of its bases (IUnknown aside) with E_NOTIMPL, so the stand-in only
writes what the patcher really calls. The interfaces are read at build time
from the SDK's WebView2.h, which is never part of this tree.

    erzeuge_stummel.py WebView2.h ausgabe.hpp ICoreWebView2 ICoreWebView2Settings4 ...
"""
import re
import sys

SCHNITTSTELLE = re.compile(
    r'MIDL_INTERFACE\("[0-9a-fA-F-]+"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};', re.S)
METHODE = re.compile(r'virtual\s+(?:/\*.*?\*/\s*)?HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0;', re.S)
KOMMENTAR = re.compile(r'/\*.*?\*/', re.S)


def lies_schnittstellen(text):
    schnittstellen = {}
    for name, basis, rumpf in SCHNITTSTELLE.findall(text):
        methoden = []
        for methode, parameter in METHODE.findall(rumpf):
            parameter = ' '.join(KOMMENTAR.sub('', parameter).split())
            methoden.append((methode, '' if parameter == 'void' else parameter))
        schnittstellen[name] = (basis, methoden)
    return schnittstellen


def methoden_der_kette(schnittstellen, name):
    kette = []
    while name != 'IUnknown':
        if name not in schnittstellen:
            sys.exit(f'erzeuge_stummel: {name} steht nicht in WebView2.h')
        basis, methoden = schnittstellen[name]
        kette.insert(0, methoden)
        name = basis
    return [m for methoden in kette for m in methoden]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    kopf, ausgabe, namen = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(kopf, encoding='utf-8', errors='replace') as datei:
        schnittstellen = lies_schnittstellen(datei.read())
    zeilen = [
        '// Generated from WebView2.h by erzeuge_stummel.py: do not edit.',
        '#pragma once',
        '#include <WebView2.h>',
        '',
        '#pragma GCC diagnostic push',
        '#pragma GCC diagnostic ignored "-Wunused-parameter"',
        'namespace kelvora::attrappe {',
    ]
    for name in namen:
        zeilen.append(f'class Stummel{name} : public {name} {{\n public:')
        for methode, parameter in methoden_der_kette(schnittstellen, name):
            zeilen.append(f'  HRESULT STDMETHODCALLTYPE {methode}({parameter}) override {{ return E_NOTIMPL; }}')
        zeilen.append('};')
    zeilen += ['}  // namespace kelvora::attrappe', '#pragma GCC diagnostic pop', '']
    with open(ausgabe, 'w', encoding='utf-8') as datei:
        datei.write('\n'.join(zeilen))


if __name__ == '__main__':
    main()
