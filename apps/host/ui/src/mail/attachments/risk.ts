// The risk of an attachment's file name, and the name as shown. Pure functions, callable anywhere
// in the page; they never fail.

export type FileRisk = 'disguised' | 'executable' | 'macro';

// Bidirectional controls can reverse how a name reads ("photo\u202Egpj.exe" shows as "photoexe.jpg").
const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/gu;

const EXECUTABLE = new Set(
  ('ade adp app appimage application appref-ms apk bas bat bgi cab chm cmd com command cpl csh deb desktop diagcab dmg exe fxp ' +
    'gadget grp hlp hta htc img inf ins iso isp its jar jnlp js jse ksh lnk mda mdb mde msc msh msh1 msh2 mshxml msi msix ' +
    'msixbundle msp mst msu ops pcd pif pkg pl plg prf prg ps1 ps1xml ps2 ps2xml psc1 psc2 psd1 psm1 py pyc pyo pyw pyz pyzw ' +
    'reg rpm run scf scr sct settingcontent-ms sh shb shs sys url vb vbe vbp vbs vhd vhdx vsmacros vsw ws wsb wsc wsf wsh ' +
    'xbap xll xnk').split(' '),
);

const DOCUMENT = new Set('pdf doc docx xls xlsx ppt pptx odt ods odp rtf txt csv jpg jpeg png gif heic zip eml ics'.split(' '));

const MACRO = new Set('docm dotm xlsm xltm xlam xlsb pptm potm ppam ppsm sldm'.split(' '));

export function displayFileName(name: string): string {
  return name.replace(BIDI_CONTROLS, '');
}

// "disguised" for a name holding bidirectional controls or an executable type behind a document
// type ("facture.pdf.exe"), "executable", "macro" for macro-enabled office files, else null.
export function fileRisk(name: string): FileRisk | null {
  if (displayFileName(name) !== name) return 'disguised';
  const parts = name.replace(/[.\s]+$/u, '').toLowerCase().split('.');
  if (parts.length < 2) return null;
  const last = parts[parts.length - 1] ?? '';
  if (EXECUTABLE.has(last)) return parts.length > 2 && DOCUMENT.has(parts[parts.length - 2] ?? '') ? 'disguised' : 'executable';
  return MACRO.has(last) ? 'macro' : null;
}

export function isRiskyFile(name: string): boolean {
  return fileRisk(name) !== null;
}
