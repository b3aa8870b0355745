import { describe, expect, it } from 'vitest';
import { displayFileName, fileRisk, isRiskyFile } from './risk';

describe('file name risk', () => {
  it.each([
    ['rapport.pdf', null],
    ['photo.JPG', null],
    ['archive.tar.gz', null],
    ['LISEZMOI', null],
    ['setup.exe', 'executable'],
    ['Installer.MSI', 'executable'],
    ['script.ps1', 'executable'],
    ['outil.tar.sh', 'executable'],
    ['raccourci.settingcontent-ms', 'executable'],
    ['programme.exe. . ', 'executable'],
    ['facture.pdf.exe', 'disguised'],
    ['Photo.JPEG.scr', 'disguised'],
    ['vacances.zip.js', 'disguised'],
    ['facture\u202Efdp.exe', 'disguised'],
    ['note\u200E.txt', 'disguised'],
    ['budget.xlsm', 'macro'],
    ['modèle.DOTM', 'macro'],
    ['budget.xlsm.pdf', null],
    ['.exe', 'executable'],
  ])('%s is %s', (name, risk) => {
    expect(fileRisk(name)).toBe(risk);
    expect(isRiskyFile(name)).toBe(risk !== null);
  });

  it('shows names without their bidirectional controls', () => {
    expect(displayFileName('facture\u202Efdp.exe')).toBe('facturefdp.exe');
    expect(displayFileName('\u2066a\u2069\u061Cb.txt')).toBe('ab.txt');
  });
});
