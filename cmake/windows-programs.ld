/* Layout of the shipped programs (the installer stub and the uninstaller),
   for both architectures. Like ld's default for PE, except:
   - the constants and the import table share the read-only code section:
     every section is padded to 512 bytes in the file, and two sections fewer
     make each program about a kilobyte smaller. The loader makes the import
     address table writable while it binds it (the table's data directory
     tells it where), as it does for programs of other linkers, which keep
     that table among their constants. ld takes the import directories from
     the ".idata$N" symbols, as addresses relative to the image;
   - no constructor lists, nor the functions they would call: the programs
     start at their own entry point, which runs no constructors (every
     global is constant-initialised; what such a function would register,
     a global's destructor, the entry point does itself). */
SECTIONS
{
  /DISCARD/ : { *(.text.startup._GLOBAL__sub_I_*) }
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.rdata)
    *(SORT(.rdata$*))
    . = ALIGN(8);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* These zeroes end the import list. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  .ilt BLOCK(__section_alignment__) :
  {
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$4))
  }
  /DISCARD/ :
  {
    *(.ctors) *(.ctor) *(.ctors.*) *(.dtors) *(.dtor) *(.dtors.*)
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack) *(.gnu.lto_*)
  }
}
