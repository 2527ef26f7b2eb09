# Writes the lazy-loading stubs of one shared library (run with cmake -P).
#   NM, READELF  the binutils tools
#   LIBRARY      the library to link against (a .so or a symlink to one)
#   ID           the name of its descriptor: quorbel_lazy_<ID>
#   OUTPUT       the assembly file to write
#
# Every function the library exports gets a symbol of the same name that jumps through a
# slot. The slot first points at a resolver that opens the library by its SONAME, looks the
# function up and patches the slot, so the next call costs one indirect jump. Data symbols
# get no stub: a use of one fails at link time instead of reading code bytes.
foreach(var NM READELF LIBRARY ID OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_stubs: ${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
  message(FATAL_ERROR "make_stubs: no SONAME in ${LIBRARY}")
endif()
set(soname "${CMAKE_MATCH_1}")

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_stubs: nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  # "address type name[@@version]"; a single @ marks an old version nobody links to.
  if(line MATCHES "^[0-9a-fA-F]+ [TWi] ([A-Za-z_][A-Za-z0-9_]*)(@@[A-Za-z0-9_.]+)?$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^_(init|fini)$")
      list(APPEND names "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "make_stubs: ${LIBRARY} exports no functions")
endif()

set(desc "quorbel_lazy_${ID}")
set(stubs "")
set(tramps "")
set(slots "")
set(strings "")
set(pointers "")
set(i 0)
foreach(name IN LISTS names)
  math(EXPR offset "${i} * 8")
  string(APPEND stubs
    "\t.globl ${name}\n\t.type ${name},@function\n\t.p2align 3\n${name}:\n"
    "\tjmp *.Lslots+${offset}(%rip)\n\t.size ${name},.-${name}\n")
  string(APPEND tramps ".Ltramp${i}:\n\tpushq $${i}\n\tjmp .Lresolve\n")
  string(APPEND slots "\t.quad .Ltramp${i}\n")
  string(APPEND strings ".Lname${i}:\n\t.asciz \"${name}\"\n")
  string(APPEND pointers "\t.quad .Lname${i}\n")
  math(EXPR i "${i} + 1")
endforeach()

file(WRITE ${OUTPUT}.tmp
"# Generated from ${LIBRARY} (${soname}); do not edit.
\t.section .note.GNU-stack,\"\",@progbits
\t.text
${stubs}
${tramps}
# The stack holds the function's index above the caller's return address. Every register
# that may carry an argument is kept across the look-up, %al too (the vector count of a
# variadic call).
\t.p2align 4
.Lresolve:
\t.cfi_startproc
\t.cfi_def_cfa_offset 16
\tpushq %rbp
\t.cfi_def_cfa_offset 24
\t.cfi_offset %rbp, -24
\tmovq %rsp, %rbp
\t.cfi_def_cfa_register %rbp
\tsubq $200, %rsp
\tmovdqu %xmm0, 0(%rsp)
\tmovdqu %xmm1, 16(%rsp)
\tmovdqu %xmm2, 32(%rsp)
\tmovdqu %xmm3, 48(%rsp)
\tmovdqu %xmm4, 64(%rsp)
\tmovdqu %xmm5, 80(%rsp)
\tmovdqu %xmm6, 96(%rsp)
\tmovdqu %xmm7, 112(%rsp)
\tmovq %rdi, 128(%rsp)
\tmovq %rsi, 136(%rsp)
\tmovq %rdx, 144(%rsp)
\tmovq %rcx, 152(%rsp)
\tmovq %r8, 160(%rsp)
\tmovq %r9, 168(%rsp)
\tmovq %rax, 176(%rsp)
\tleaq ${desc}(%rip), %rdi
\tmovq 8(%rbp), %rsi
\tcall quorbel_lazy_resolve@PLT
\tmovq %rax, %r11
\tmovdqu 0(%rsp), %xmm0
\tmovdqu 16(%rsp), %xmm1
\tmovdqu 32(%rsp), %xmm2
\tmovdqu 48(%rsp), %xmm3
\tmovdqu 64(%rsp), %xmm4
\tmovdqu 80(%rsp), %xmm5
\tmovdqu 96(%rsp), %xmm6
\tmovdqu 112(%rsp), %xmm7
\tmovq 128(%rsp), %rdi
\tmovq 136(%rsp), %rsi
\tmovq 144(%rsp), %rdx
\tmovq 152(%rsp), %rcx
\tmovq 160(%rsp), %r8
\tmovq 168(%rsp), %r9
\tmovq 176(%rsp), %rax
\tleave
\t.cfi_def_cfa %rsp, 16
\taddq $8, %rsp
\t.cfi_def_cfa_offset 8
\tjmp *%r11
\t.cfi_endproc

\t.data
\t.p2align 3
\t.globl ${desc}
\t.hidden ${desc}
\t.type ${desc},@object
${desc}:
\t.quad .Lsoname
\t.quad .Lnames
\t.quad .Lslots
\t.quad .Linitial
\t.quad ${count}
\t.quad 0
\t.quad 0
\t.size ${desc},56
.Lslots:
${slots}
\t.section .data.rel.ro,\"aw\"
\t.p2align 3
.Linitial:
${slots}
.Lnames:
${pointers}
\t.section .rodata.str1.1,\"aMS\",@progbits,1
.Lsoname:
\t.asciz \"${soname}\"
${strings}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
